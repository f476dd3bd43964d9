// The page's script: draws the program's text screen and keeps its text as lines (the text view,
// what a screen reader hears, what is copied), turns key events and what a phone's on-screen
// keyboard types into key events for the program, shows how a run ended, and starts the program
// (spulenlauf.js and spulenlauf.wasm, made by the browser build). The program reaches this script
// as Module.page and calls the operations of its platform::Page (platform/web/page.h); the waits
// among them return promises. The program's facts (the screen's size, the colours, the packed
// modifier flags) are in pageFacts, which the build puts before this script.
//
// For tests, the page says what it is doing in <body data-state>: "loading", "running" (the
// program computes or writes), "waiting" (for a key, with no key event queued), "ended" (a run
// ended, the notice shown); data-first-prompt is the time of the first wait for a key in
// milliseconds since the page began to load, data-waits counts the waits. Each cell keeps its
// code page 437 code in data-c and its attribute in data-a; the screen counts the bells in
// data-bells.
'use strict';

(() => {
  const { columns, rows, modifiers } = pageFacts;
  const queueLimit = 256; // key events kept while the program is busy; more are dropped

  const body = document.body;
  const frame = document.getElementById('frame'); // the screen's view
  const screen = document.getElementById('screen');
  const cellRows = document.getElementById('cells');
  const cursor = document.getElementById('cursor');
  const typing = document.getElementById('typing');
  const textView = document.getElementById('text-view');
  const announcer = document.getElementById('announce');
  const endLine = document.getElementById('end');
  const notice = document.getElementById('notice');
  const restartButton = document.getElementById('restart');
  const copyButton = document.getElementById('copy');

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
    cellRows.appendChild(line);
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

  // The screen's size comes from its box's (style.css). Firefox keeps the size it worked out
  // while a resize of the window was still being laid out: once the box has its new size, a
  // property of the screen's own that nothing uses changes, and its styles are worked out again.
  let resizes = 0;
  window.addEventListener('resize', () => {
    void screen.offsetWidth;
    screen.style.setProperty('--resizes', ++resizes);
  });

  let palette = pageFacts.palette; // until the program loads its own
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

  // --- The screen's text -----------------------------------------------------------------------

  // The rows as shown, each without its trailing blanks.
  function screenLines() {
    const lines = [];
    for (let row = 0; row < rows; row++) {
      const glyphs = drawn.subarray(row * columns, (row + 1) * columns);
      lines.push(String.fromCharCode(...glyphs.map((packed) => packed >>> 16)).trimEnd());
    }
    return lines;
  }

  // The rows up to the last that holds text.
  function textLines(lines = screenLines()) {
    let end = lines.length;
    while (end > 0 && lines[end - 1] === '') end--;
    return lines.slice(0, end);
  }

  // The text view: one element per line, so that a screen reader reads whole lines.
  function showText(lines) {
    const shown = textLines(lines);
    while (textView.childElementCount > shown.length) textView.lastElementChild.remove();
    while (textView.childElementCount < shown.length) {
      textView.appendChild(document.createElement('div'));
    }
    shown.forEach((line, index) => {
      const element = textView.children[index];
      if (element.textContent !== line) element.textContent = line;
    });
  }

  // What the live region says when the program waits again: the rows that changed since the last
  // wait, and the whole screen when its first row changed (a new page). The screen may have
  // scrolled meanwhile: the rows are compared at the shift that keeps most rows of text. Typing
  // on the cursor's row alone says nothing (a screen reader echoes the keys itself).
  let spokenLines = new Array(rows).fill('');

  function announceChanges(lines) {
    let shift = 0;
    let kept = -1;
    for (let by = 0; by < rows; by++) {
      let same = 0;
      for (let row = 0; row + by < rows; row++) {
        if (lines[row] !== '' && lines[row] === spokenLines[row + by]) same++;
      }
      if (same > kept) [shift, kept] = [by, same];
    }
    const changed = [];
    lines.forEach((line, row) => {
      if (line !== (spokenLines[row + shift] ?? '')) changed.push(row);
    });
    spokenLines = lines;
    if (changed.every((row) => row === cursorPlace.row - 1)) return;
    const said = changed.includes(0) && shift === 0 ? lines : changed.map((row) => lines[row]);
    announce(said.filter((line) => line !== ''));
  }

  function announce(lines) {
    announcer.replaceChildren(
      ...lines.map((line) => {
        const element = document.createElement('div');
        element.textContent = line;
        return element;
      }),
    );
  }

  // The screen as text lines, for the clipboard.
  copyButton.addEventListener('click', () => {
    const text = textLines().join('\n') + '\n';
    const done = () => {
      copyButton.textContent = 'Kopiert';
      setTimeout(() => (copyButton.textContent = 'Kopieren'), 1500);
    };
    navigator.clipboard.writeText(text).then(done, () => {
      // No clipboard for scripts here: the text view, selected, is copied as a selection is.
      const range = document.createRange();
      range.selectNodeContents(textView);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      if (document.execCommand('copy')) done();
    });
  });

  // --- The keys --------------------------------------------------------------------------------

  const queue = [];
  let wake = null; // resolves the program's wait for a key event
  let ended = false; // a run has ended and the notice is shown
  let endWait = null; // resolves the wait of the ended run
  let waits = 0;
  let program = null; // the program's module, once it runs

  function setState(state) {
    body.dataset.state = state;
  }

  // A key event for the program: KeyboardEvent's code and key, and its modifiers packed as the
  // program unpacks them (platform::key_event).
  function keyEvent(code, key, held = {}) {
    let flags = 0;
    for (const [property, flag] of Object.entries(modifiers)) if (held[property]) flags |= flag;
    return { code, key, flags };
  }

  const enterKey = keyEvent('Enter', 'Enter');

  function enqueue(event) {
    if (queue.length < queueLimit) queue.push(event);
    if (wake) {
      const resolve = wake;
      wake = null;
      resolve();
    }
  }

  // Key events for the program, from a key, a key button or the on-screen keyboard. After the end
  // of a run, Enter starts it again and the rest is dropped.
  function type(events) {
    if (broken || !program) return;
    if (ended) {
      if (events.some((event) => event.key === 'Enter')) restart();
      return;
    }
    events.forEach(enqueue);
  }

  // The program's keys go to it while its view is shown and the focus is on the screen (or
  // nowhere); a button, a link or a field of a form keeps its own keys.
  function keysForProgram() {
    const focused = document.activeElement;
    return !frame.closest('[hidden]') && (!focused || focused === body || focused === typing);
  }

  function programTakes(event) {
    page.askedKeyEvent = event;
    return program._page_program_takes_key() !== 0;
  }

  // Ctrl+. takes the focus from the screen to the first control after it; Tab and Shift+Tab are
  // keys of the program.
  function leaveScreen() {
    const controls = [...document.querySelectorAll('button, a[href], input, select, textarea')];
    const next = controls
      .slice(controls.indexOf(typing) + 1)
      .find((control) => control.offsetParent !== null && !control.disabled);
    if (next) next.focus();
  }

  window.addEventListener('keydown', (event) => {
    if (broken || !program || !keysForProgram()) return;
    if (ended) {
      if (event.key === 'Enter') {
        event.preventDefault();
        restart();
      }
      return;
    }
    // An on-screen keyboard's key: what it types comes as input events on the typing element.
    if (event.isComposing || event.keyCode === 229 || event.key === 'Unidentified') return;
    const held = {
      shiftKey: event.shiftKey,
      ctrlKey: event.ctrlKey,
      altKey: event.altKey,
      altGraph: event.getModifierState('AltGraph'),
      metaKey: event.metaKey,
    };
    const key = keyEvent(event.code, event.key, held);
    if (!programTakes(key)) {
      if (event.ctrlKey && !event.altKey && !event.metaKey && event.key === '.') {
        event.preventDefault();
        leaveScreen();
      }
      return; // the browser's: zoom, its shortcuts, keys that mean nothing to the program
    }
    event.preventDefault();
    enqueue(key);
  });

  // The typing element: a tap on the screen gives it the focus, so that a phone shows its
  // keyboard. What that keyboard types, deletes or breaks becomes key events, and the element is
  // emptied each time. Text being composed stays until the composition ends; where an event cannot
  // be cancelled, the input event that follows brings the text instead.
  screen.addEventListener('click', () => typing.focus({ preventScroll: true }));

  function textKeys(text) {
    const events = [];
    for (const character of text.replace(/\r\n?/g, '\n')) {
      events.push(character === '\n' ? enterKey : keyEvent('', character));
    }
    return events;
  }

  const deleteKeys = {
    Backward: keyEvent('Backspace', 'Backspace'),
    Forward: keyEvent('Delete', 'Delete'),
  };

  function inputKeys(inputType, text) {
    if (inputType.startsWith('insert')) {
      return inputType === 'insertLineBreak' || inputType === 'insertParagraph'
        ? [enterKey]
        : textKeys(text ?? '');
    }
    const direction = /^delete.*(Backward|Forward)$/.exec(inputType);
    return direction ? [deleteKeys[direction[1]]] : [];
  }

  typing.addEventListener('beforeinput', (event) => {
    if (event.isComposing || event.inputType === 'insertCompositionText' || !event.cancelable) {
      return;
    }
    event.preventDefault();
    type(inputKeys(event.inputType, event.data ?? event.dataTransfer?.getData('text/plain')));
  });

  typing.addEventListener('input', (event) => {
    if (event.isComposing) return;
    const text = typing.value;
    typing.value = '';
    type(text !== '' ? textKeys(text) : inputKeys(event.inputType, ''));
  });

  typing.addEventListener('compositionend', (event) => {
    typing.value = '';
    type(textKeys(event.data ?? ''));
  });

  // The keys a phone's keyboard lacks, as buttons.
  for (const button of document.querySelectorAll('#touch-keys button')) {
    const { code, key, modifier } = button.dataset;
    const event = keyEvent(code, key, modifier ? { [modifier]: true } : {});
    button.addEventListener('click', () => type([event]));
  }

  function restart() {
    if (!ended) return;
    ended = false;
    endLine.hidden = true;
    queue.length = 0;
    setState('running');
    endWait();
  }

  // The browser keeps Ctrl+T for itself outside full screen: the button types it.
  document.getElementById('key-line').addEventListener('click', () => {
    if (!ended) type([keyEvent('KeyT', 't', { ctrlKey: true })]);
  });
  // In full screen Chromium can pass the browser's reserved keys on as well.
  document.getElementById('full-screen').addEventListener('click', () => {
    document.documentElement
      .requestFullscreen()
      .then(() => navigator.keyboard && navigator.keyboard.lock())
      .catch(() => {});
  });
  restartButton.addEventListener('click', restart);
  // A click or a tap leaves the focus where it was, so that Enter and Space stay keys of the
  // program and a phone's keyboard stays up.
  for (const button of document.querySelectorAll('button')) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
    button.addEventListener('mousedown', (event) => event.preventDefault());
  }

  // --- The page as the program sees it (platform::Page) ----------------------------------------

  // Each wait shows the screen's text and says what changed.
  function screenSettled() {
    const lines = screenLines();
    showText(lines);
    announceChanges(lines);
  }

  const page = {
    askedKeyEvent: null, // the keydown the page asks the program about (programTakes)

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
      for (const element of [cursor, typing]) {
        element.style.setProperty('--row', row - 1);
        element.style.setProperty('--column', column - 1);
      }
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
      screenSettled();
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
      screenSettled();
      announce([text]);
      setState('ended');
      return new Promise((resolve) => {
        endWait = resolve;
      });
    },
  };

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
    announce([notice.textContent]);
    setState('failed');
  }

  // Offline use and installing: the service worker keeps the page's files (sw.js). It is
  // registered once the page has loaded, so that its copies do not compete with the first load.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', () => navigator.serviceWorker.register('sw.js').catch(() => {}));
  }

  setState('loading');
  if (typeof createSpulenlauf !== 'function') {
    failed('spulenlauf.js fehlt.');
    return;
  }
  const settings = {
    page,
    print: () => {},
    printErr: (text) => console.warn(text),
    onRuntimeInitialized: () => {
      program = settings;
      setState('running');
    },
    onAbort: (what) => failed(String(what)),
  };
  createSpulenlauf(settings).catch((error) => failed(String(error)));
})();
