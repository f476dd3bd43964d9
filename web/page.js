// The page's script: draws the program's text screen, queues the key events for it, shows how a
// run ended, and starts the program (spulenlauf.js and spulenlauf.wasm, made by the browser
// build). The program reaches this script as Module.page and calls the operations of its
// platform::Page (platform/web/page.h); the waits among them return promises.
//
// For tests, the page says what it is doing in <body data-state>: "loading", "running" (the
// program computes or writes), "waiting" (for a key, with no key event queued), "ended" (a run
// ended, the notice shown); data-first-prompt is the time of the first wait for a key in
// milliseconds since the page began to load, data-waits counts the waits. Each cell keeps its
// code page 437 code in data-c and its attribute in data-a; the screen counts the bells in
// data-bells.
'use strict';

(() => {
  const columns = 80;
  const rows = 25;
  const queueLimit = 256; // key events kept while the program is busy; more are dropped

  const body = document.body;
  const frame = document.getElementById('frame');
  const screen = document.getElementById('screen');
  const cursor = document.getElementById('cursor');
  const keysLine = document.getElementById('keys');
  const endLine = document.getElementById('end');
  const notice = document.getElementById('notice');
  const restartButton = document.getElementById('restart');

  // --- The screen ------------------------------------------------------------------------------

  // A cell arrives packed as in platform::page_cell: bits 0-7 the attribute, 8-15 the code page
  // 437 code, 16-31 the glyph's Unicode character.
  const blank = (0x20 << 16) | (0x20 << 8) | 0x07;

  const cells = []; // the spans, row by row
  const drawn = new Uint32Array(rows * columns); // the packed cell each span shows
  for (let row = 0; row < rows; row++) {
    const line = document.createElement('div');
    line.className = 'row';
    for (let column = 0; column < columns; column++) {
      const span = document.createElement('span');
      line.appendChild(span);
      cells.push(span);
    }
    screen.insertBefore(line, cursor);
  }

  function drawCell(index, packed) {
    const span = cells[index];
    const attribute = packed & 0xff;
    span.textContent = String.fromCharCode(packed >>> 16);
    span.dataset.c = (packed >>> 8) & 0xff;
    span.dataset.a = attribute;
    span.className =
      'f' + (attribute & 0x0f) + ' b' + ((attribute >> 4) & 0x07) + (attribute & 0x80 ? ' k' : '');
    drawn[index] = packed;
  }

  for (let index = 0; index < cells.length; index++) drawCell(index, blank);

  let palette = ['#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500',
    '#aaaaaa', '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55',
    '#ffffff']; // until the program loads its own
  const colourRules = document.createElement('style');
  document.head.appendChild(colourRules);

  function writeColourRules() {
    let rules = '';
    palette.forEach((colour, number) => {
      rules += `.f${number}{color:${colour}}`;
      if (number < 8) rules += `.b${number}{background:${colour}}`;
    });
    colourRules.textContent = rules;
  }
  writeColourRules();

  const cursorPlace = { row: 1, column: 1 };

  function colourCursor() {
    const packed = drawn[(cursorPlace.row - 1) * columns + (cursorPlace.column - 1)];
    cursor.style.setProperty('--cursor-colour', palette[packed & 0x0f]);
  }

  let bells = 0;
  let audio = null;

  function tone() {
    try {
      audio = audio || new AudioContext();
      if (audio.state === 'suspended') audio.resume(); // allowed once a key has been pressed
      const oscillator = audio.createOscillator();
      const gain = audio.createGain();
      oscillator.type = 'square';
      oscillator.frequency.value = 800;
      gain.gain.value = 0.04;
      oscillator.connect(gain).connect(audio.destination);
      oscillator.start();
      oscillator.stop(audio.currentTime + 0.12);
    } catch (error) {
      // No sound here: the flash alone shows the bell.
    }
  }

  // --- The keys --------------------------------------------------------------------------------

  const queue = [];
  let wake = null; // resolves the program's wait for a key event
  let ended = false; // a run has ended and the notice is shown
  let endWait = null; // resolves the wait of the ended run
  let waits = 0;

  function setState(state) {
    body.dataset.state = state;
  }

  function enqueue(event) {
    if (queue.length < queueLimit) queue.push(event);
    if (wake) {
      const resolve = wake;
      wake = null;
      resolve();
    }
  }

  // Every key goes to the program, the browser's own shortcuts included (Ctrl+R is the insert
  // toggle, Tab and F1-F12 are keys of the program), except those with the system's Meta key.
  window.addEventListener('keydown', (event) => {
    if (broken) return;
    if (ended) {
      if (event.key === 'Enter') {
        event.preventDefault();
        restart();
      }
      return;
    }
    if (event.metaKey || event.isComposing) return;
    event.preventDefault();
    enqueue({
      code: event.code,
      key: event.key,
      shiftKey: event.shiftKey,
      ctrlKey: event.ctrlKey,
      altKey: event.altKey,
      altGraph: event.getModifierState('AltGraph'),
      metaKey: false,
    });
  });

  function restart() {
    if (!ended) return;
    ended = false;
    endLine.hidden = true;
    fit();
    queue.length = 0;
    setState('running');
    endWait();
  }

  // The browser keeps Ctrl+T for itself outside full screen: the button types it.
  document.getElementById('key-line').addEventListener('click', () => {
    if (!ended && !broken) enqueue({ code: 'KeyT', key: 't', ctrlKey: true });
  });
  // In full screen Chromium can pass the browser's reserved keys on as well.
  document.getElementById('full-screen').addEventListener('click', () => {
    document.documentElement
      .requestFullscreen()
      .then(() => navigator.keyboard && navigator.keyboard.lock())
      .catch(() => {});
  });
  restartButton.addEventListener('click', restart);
  // A click leaves the focus where it was, so that Enter and Space stay keys of the program.
  for (const button of document.querySelectorAll('button')) {
    button.addEventListener('mousedown', (event) => event.preventDefault());
  }

  // --- The page as the program sees it (platform::Page) ----------------------------------------

  const page = {
    loadPalette(colours) {
      palette = colours.map((rgb) => '#' + rgb.toString(16).padStart(6, '0'));
      writeColourRules();
      colourCursor();
    },

    drawRow(row, packedCells) {
      const first = (row - 1) * columns;
      for (let column = 0; column < packedCells.length; column++) {
        const packed = packedCells[column];
        if (drawn[first + column] !== packed) drawCell(first + column, packed);
      }
      if (row === cursorPlace.row) colourCursor();
    },

    showCursor(row, column, start, end, visible) {
      cursorPlace.row = row;
      cursorPlace.column = column;
      cursor.style.setProperty('--row', row - 1);
      cursor.style.setProperty('--column', column - 1);
      cursor.style.setProperty('--start', start);
      cursor.style.setProperty('--lines', Math.max(1, end - start + 1));
      cursor.classList.toggle('shown', visible);
      colourCursor();
    },

    bell() {
      screen.dataset.bells = ++bells;
      screen.classList.remove('flash');
      void screen.offsetWidth; // restarts the flash's animation
      screen.classList.add('flash');
      tone();
    },

    takeKeyEvent() {
      return queue.length > 0 ? queue.shift() : null;
    },

    nextKeyEvent() {
      waits++;
      body.dataset.waits = waits;
      if (!body.dataset.firstPrompt) body.dataset.firstPrompt = performance.now().toFixed(1);
      if (queue.length > 0) return Promise.resolve();
      setState('waiting');
      return new Promise((resolve) => {
        wake = () => {
          setState('running');
          resolve();
        };
      });
    },

    sleep(milliseconds) {
      return new Promise((resolve) => setTimeout(resolve, milliseconds));
    },

    endRun(text) {
      ended = true;
      queue.length = 0;
      notice.textContent = text;
      restartButton.hidden = false;
      endLine.hidden = false;
      fit();
      setState('ended');
      return new Promise((resolve) => {
        endWait = resolve;
      });
    },
  };

  // --- Size ------------------------------------------------------------------------------------

  // The largest cells of the PC's 9:16 shape with which the screen, its border and the lines
  // below it fit the window: the frame's padding is 12 px, the border half a cell on each side,
  // and each line below the screen comes after a gap of half a cell and 10 px. The key line's
  // height depends on the width it is given, so the sizes are worked out twice.
  function fit() {
    for (let pass = 0; pass < 2; pass++) {
      const lines = [keysLine, endLine].filter((line) => !line.hidden);
      const below = lines.reduce((sum, line) => sum + line.offsetHeight + 10, 0);
      const above = frame.getBoundingClientRect().top + window.scrollY; // the views' tabs
      const byHeight =
        (window.innerHeight - above - 24 - below) / (rows + 1 + 0.5 * lines.length);
      const byWidth = (window.innerWidth - 24) / ((columns * 9) / 16 + 1);
      const cell = Math.max(8, Math.floor(Math.min(byHeight, byWidth) * 4) / 4);
      frame.style.setProperty('--cell-h', cell + 'px');
      frame.style.setProperty('--cell-w', (cell * 9) / 16 + 'px');
    }
  }
  window.addEventListener('resize', fit);
  fit();

  // --- Start -----------------------------------------------------------------------------------

  let broken = false; // the program failed to start or stopped on a fault

  function failed(what) {
    broken = true;
    notice.textContent =
      location.protocol === 'file:'
        ? 'Als Datei geöffnet startet das Programm nicht: die Seite braucht einen Webserver, ' +
          'zum Beispiel python3 -m http.server in ihrem Ordner.'
        : 'Das Programm ist ausgefallen: ' + what;
    restartButton.hidden = true;
    endLine.hidden = false;
    fit();
    setState('failed');
  }

  setState('loading');
  if (typeof createSpulenlauf !== 'function') {
    failed('spulenlauf.js fehlt.');
    return;
  }
  createSpulenlauf({
    page,
    print: () => {},
    printErr: (text) => console.warn(text),
    onRuntimeInitialized: () => setState('running'),
    onAbort: (what) => failed(String(what)),
  }).catch((error) => failed(String(error)));
})();
