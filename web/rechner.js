// The page's calculator forms ("Rechner"), beside the screen ("Bildschirm"): each question of the
// command line as a form. views.js loads this script and the module when the forms are first
// shown. A form's values become an argument list that the command line's own parser and request
// code answer (app/web_rechner.cpp, a WebAssembly module of its own); the
// answer's CSV becomes the table of the "Ergebnis" region, and every error is the command line's
// own line, beside the field it concerns.
//
// What the module owns, the page asks it for: the options (their names, how many values each
// takes, their help lines) and the cassettes come from rechner_description. The
// page's own choice is only which form field feeds which option, in the table `questions` below,
// by the options' long names; they are checked against the module's table when it loads.
//
// The address holds the question: the query string takes the long options without their dashes
// (or an option's short name, "c" for --cassette), a value after "=", the two values of --span
// joined by a comma, and the readings as "reading": ?at=1:30&c=750 is "--at 1:30 --cassette 750".
// A saved calibration is the settings file's text, kept in the browser's local storage; the
// module reads and saves it with the command line's settings code.
//
// For tests: #rechner's data-state is "idle" (views.js: not yet loaded), "loading", "ready" (the
// module is there) or "answered"; window.spulenlaufRechner.run(arguments) answers an argument list as the forms do,
// and .open(search) shows the answer to an address's question as opening the page there does.
'use strict';

(() => {
  const panel = document.getElementById('rechner');
  const storageKey = 'spulenlauf.conf'; // the settings file's text
  const readingKey = 'reading'; // the address's name for a reading

  // --- Which field feeds which option ----------------------------------------------------------

  // Each question: its title, the option that chooses it (sent even when its field is empty, so
  // that the command line names what is missing), and its fields. A field has an id, a label, the
  // option it feeds (a value of it; `part` picks one of two values) or `readings`; `points` reads
  // rows of reading and time as READING=TIME.
  const questions = [
    { id: 'staende', title: 'Zählwerkstand: Laufzeit und Restzeit',
      fields: [{ id: 'staende', label: 'Zählwerkstände (mehrere durch Leerzeichen getrennt)',
        readings: true, mode: 'decimal' }] },
    { id: 'anhalten', title: 'Wo anhalten?', option: '--at',
      fields: [{ id: 'at', label: 'Gelaufene Zeit (90 oder 1:30)', option: '--at' }] },
    { id: 'rest', title: 'Restzeit höchstens', option: '--left',
      fields: [{ id: 'left', label: 'Restzeit (90 oder 1:30)', option: '--left' }] },
    { id: 'spanne', title: 'Spanne zwischen zwei Ständen', option: '--span',
      fields: [
        { id: 'span-a', label: 'Von Zählwerkstand', option: '--span', part: 0, mode: 'decimal' },
        { id: 'span-b', label: 'Bis Zählwerkstand', option: '--span', part: 1, mode: 'decimal' }] },
    { id: 'passt', title: 'Passt die Aufnahme noch?', option: '--fits',
      fields: [
        { id: 'fits', label: 'Länge der Aufnahme (90 oder 1:30)', option: '--fits' },
        { id: 'after', label: 'Hinter Zählwerkstand', option: '--after', mode: 'decimal' }] },
    { id: 'tabelle', title: 'Tabelle zum Ausdrucken', option: '--table',
      fields: [
        { id: 'from', label: 'Von Zählwerkstand', option: '--from', mode: 'decimal' },
        { id: 'to', label: 'Bis Zählwerkstand', option: '--to', mode: 'decimal' },
        { id: 'step', label: 'Schrittweite', option: '--step', mode: 'decimal' }] },
    { id: 'kalibrieren', title: 'Eigenes Gerät kalibrieren', option: '--calibrate',
      fields: [{ id: 'points', label: 'Messpunkte', option: '--calibrate', points: 3 }] },
  ];
  // The fields every question has.
  const cassetteOption = '--cassette';
  const sharedFields = [
    { id: 'speed', label: 'Bandgeschwindigkeit', option: '--speed' },
    { id: 'ratio', label: 'K (Umdrehungen je Zählwerkseinheit)', option: '--ratio',
      mode: 'decimal' },
  ];
  const saveOption = '--save'; // "Speichern"; never taken from an address

  // --- The module ------------------------------------------------------------------------------

  let module = null; // the loaded module
  let description = null; // its rechner_description
  let loading = null; // the promise of the module

  function setState(state) {
    panel.dataset.state = state;
  }

  // The module's script comes with this one (views.js), its WebAssembly is fetched as it starts.
  function loadModule() {
    if (loading) return loading;
    setState('loading');
    loading = (typeof createRechner === 'function' ? createRechner({ print: () => {},
      printErr: (text) => console.warn(text) }) : Promise.reject(new Error(
      'spulenlauf-rechner.js fehlt'))).then((loaded) => {
      module = loaded;
      description = JSON.parse(module.UTF8ToString(module._rechner_description()));
      return module;
    });
    return loading;
  }

  function utf8(text) {
    const size = module.lengthBytesUTF8(text) + 1;
    const pointer = module._malloc(size);
    module.stringToUTF8(text, pointer, size);
    return pointer;
  }

  // The answer to `args` as the command line gives it (app/page_run.h), with the settings kept
  // in the browser; the settings file's text after the run is kept again.
  function run(args) {
    const pointers = args.map(utf8);
    const argv = module._malloc(4 * Math.max(1, pointers.length));
    pointers.forEach((pointer, index) => {
      module.HEAPU32[(argv >> 2) + index] = pointer;
    });
    const kept = localStorage.getItem(storageKey);
    const settings = kept === null ? 0 : utf8(kept);
    const answer = JSON.parse(module.UTF8ToString(module._rechner_run(args.length, argv,
      settings)));
    pointers.forEach((pointer) => module._free(pointer));
    module._free(argv);
    if (settings) module._free(settings);
    if (answer.settings === null) localStorage.removeItem(storageKey);
    else if (answer.settings !== kept) localStorage.setItem(storageKey, answer.settings);
    return answer;
  }

  function optionNamed(name) {
    return description.options.find((option) => option.long === name ||
      (option.short && '-' + option.short === name));
  }

  // The address's key of an option, and the option of a key.
  function keyOf(option) {
    return option.short || option.long.replace(/^--/, '');
  }
  function optionOfKey(key) {
    return description.options.find((option) => keyOf(option) === key ||
      option.long === '--' + key);
  }

  // --- The address ---------------------------------------------------------------------------

  // The query string's pairs, in order; a key without "=" has the value null.
  function addressPairs(search) {
    return search.replace(/^\?/, '').split('&').filter((part) => part !== '').map((part) => {
      const equals = part.indexOf('=');
      const decode = (text) => decodeURIComponent(text.replace(/\+/g, ' '));
      return equals < 0 ? [decode(part), null] : [decode(part.slice(0, equals)),
        decode(part.slice(equals + 1))];
    });
  }

  // The argument list of an address: options in their order, the readings last. A key that is
  // no option is passed on as one, so that the command line says what it does not know; --save
  // is left out, so that a link never changes what is saved.
  function argumentsOfAddress(search) {
    const options = [];
    const readings = [];
    const pairs = addressPairs(search);
    const twice = new Set(); // keys of two-value options given twice: each pair is one value
    const seen = new Set();
    pairs.forEach(([key]) => {
      if (seen.has(key)) twice.add(key);
      seen.add(key);
    });
    let pendingSecond = null; // the option of two values whose first value came by itself
    for (const [key, value] of pairs) {
      if (key === readingKey) {
        if (value !== null) readings.push(value);
        continue;
      }
      const option = optionOfKey(key);
      if (!option) {
        options.push('--' + key + (value === null ? '' : '=' + value));
        continue;
      }
      if (option.long === saveOption) continue;
      if (option.values === 0 || value === null) {
        options.push(value === null ? option.long : option.long + '=' + value);
        continue;
      }
      if (option.values === 2) {
        if (twice.has(key)) {
          if (pendingSecond === key) {
            options.push(value);
            pendingSecond = null;
          } else {
            options.push(option.long, value);
            pendingSecond = key;
          }
          continue;
        }
        const comma = value.indexOf(',');
        options.push(option.long, comma < 0 ? value : value.slice(0, comma),
          comma < 0 ? '' : value.slice(comma + 1));
        continue;
      }
      options.push(option.long, value);
    }
    if (pendingSecond) options.push('');
    return options.concat(readings);
  }

  // The query string of an argument list that the forms made (options with their values, then
  // the readings).
  function addressOfArguments(args) {
    const encode = (text) => encodeURIComponent(text).replace(/%3A/g, ':').replace(/%2C/g, ',')
      .replace(/%3D/g, '=');
    const parts = [];
    for (let index = 0; index < args.length; index++) {
      const option = args[index].startsWith('--') ? optionNamed(args[index]) : null;
      if (!option) {
        parts.push(readingKey + '=' + encode(args[index]));
        continue;
      }
      const key = encode(keyOf(option));
      if (option.values === 0) {
        parts.push(key);
      } else if (option.values === 2) {
        const first = args[++index];
        const second = args[++index];
        if (first.includes(',') || second.includes(',')) {
          parts.push(key + '=' + encode(first), key + '=' + encode(second));
        } else {
          parts.push(key + '=' + encode(first + ',' + second));
        }
      } else {
        parts.push(key + '=' + encode(args[++index]));
      }
    }
    return parts.length ? '?' + parts.join('&') : '';
  }

  // --- The forms -----------------------------------------------------------------------------

  function element(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) {
      if (value === false || value === undefined) continue;
      if (name === 'text') node.textContent = value;
      else node.setAttribute(name, value === true ? '' : value);
    }
    node.append(...children);
    return node;
  }

  let current = questions[0]; // the question shown
  const inputs = new Map(); // field id -> its input (points: the rows' inputs)
  const errorLines = new Map(); // field id -> the element of its error line
  const hints = new Map(); // field id -> the element of its option's help line
  const cassetteBoxes = []; // [label, checkbox]

  // A field with its label, the help line of its option and a place for its error line.
  function fieldRow(field) {
    const wrap = element('div', { class: 'feld' });
    const errorLine = element('p', { class: 'fehler', id: 'fehler-' + field.id, hidden: true });
    errorLines.set(field.id, errorLine);
    const option = field.option ? optionNamed(field.option) : null;
    const hint = option ? element('p', { class: 'hinweis', id: 'hinweis-' + field.id,
      text: option.long + (option.values ? ' ' + option.value : '') + ': ' + option.help }) : null;
    if (hint) hints.set(field.id, hint);
    if (field.points) {
      const group = element('fieldset', { class: 'punkte', id: 'feld-' + field.id });
      group.append(element('legend', { text: field.label }));
      const rows = [];
      for (let row = 0; row < field.points; row++) {
        const reading = element('input', { id: `${field.id}-${row}-stand`, type: 'text',
          inputmode: 'decimal', autocomplete: 'off' });
        const time = element('input', { id: `${field.id}-${row}-zeit`, type: 'text',
          autocomplete: 'off' });
        group.append(element('div', { class: 'punkt' },
          element('label', { for: reading.id, text: `Punkt ${row + 1}: Zählwerkstand` }), reading,
          element('label', { for: time.id, text: 'gemessene Zeit' }), time));
        rows.push([reading, time]);
      }
      inputs.set(field.id, rows);
      if (hint) group.append(hint);
      group.append(errorLine);
      wrap.append(group);
      return wrap;
    }
    const input = element('input', { id: 'feld-' + field.id, type: 'text', autocomplete: 'off',
      inputmode: field.mode, spellcheck: 'false' });
    inputs.set(field.id, input);
    wrap.append(element('label', { for: input.id, text: field.label }), input);
    if (hint) wrap.append(hint);
    wrap.append(errorLine);
    return wrap;
  }

  const questionSelect = element('select', { id: 'frage' });
  const questionForms = new Map(); // question id -> its form
  const sharedErrors = ['cassettes', ...sharedFields.map((field) => field.id)];
  // What a screen reader announces of a new answer: its error lines, or how many rows it has.
  const announced = element('p', { id: 'ergebnis-meldung', class: 'unsichtbar', role: 'status' });
  const note = element('p', { id: 'eigenes-geraet', hidden: true });
  const messages = element('ul', { id: 'meldungen', hidden: true });
  const tableWrap = element('div', { id: 'ergebnis-tabelle' });
  const csvLink = element('a', { id: 'csv', download: 'spulenlauf.csv', hidden: true,
    text: 'CSV herunterladen' });
  const copyButton = element('button', { type: 'button', id: 'als-text', hidden: true,
    text: 'Als Text kopieren' });
  const copied = element('span', { id: 'kopiert', role: 'status' });
  const saveButton = element('button', { type: 'button', id: 'speichern', text: 'Speichern' });
  const resetButton = element('button', { type: 'button', id: 'zuruecksetzen',
    text: 'Zurücksetzen' });
  const savedLine = element('p', { id: 'gespeichert', role: 'status' });
  let answerText = ''; // the text format of the answer shown, for "Als Text kopieren"
  let csvUrl = null;

  function build() {
    panel.textContent = '';
    panel.append(element('h1', { text: 'Rechner' }));
    const chooser = element('div', { class: 'feld' },
      element('label', { for: 'frage', text: 'Frage' }), questionSelect);
    for (const question of questions) {
      questionSelect.append(element('option', { value: question.id, text: question.title }));
    }
    panel.append(chooser);

    for (const question of questions) {
      const form = element('form', { id: 'form-' + question.id, class: 'frage',
        'aria-labelledby': 'titel-' + question.id, novalidate: true, hidden: true });
      form.append(element('h2', { id: 'titel-' + question.id, text: question.title }));
      for (const field of question.fields) form.append(fieldRow(field));
      const buttons = element('div', { class: 'knoepfe' },
        element('button', { type: 'submit', text: 'Berechnen' }));
      if (question.option === '--calibrate') buttons.append(saveButton);
      form.append(buttons);
      form.addEventListener('submit', (event) => {
        event.preventDefault();
        answerForm();
      });
      questionForms.set(question.id, form);
      panel.append(form);
    }

    // Cassettes, tape speed and K: for every question.
    const device = element('form', { id: 'form-geraet', 'aria-labelledby': 'titel-geraet',
      novalidate: true });
    device.append(element('h2', { id: 'titel-geraet', text: 'Kassetten und Gerät' }));
    const cassettes = element('fieldset', { id: 'feld-cassettes', class: 'kassetten' },
      element('legend', { text: 'Kassetten (keine gewählt: alle)' }));
    for (const label of description.cassettes) {
      const box = element('input', { type: 'checkbox', id: 'kassette-' + label, value: label });
      cassettes.append(element('label', { class: 'kassette' }, box, ' ' + label));
      cassetteBoxes.push([label, box]);
    }
    const cassetteOptionHelp = optionNamed(cassetteOption);
    const cassetteHint = element('p', { class: 'hinweis', id: 'hinweis-cassettes',
      text: `${cassetteOptionHelp.long} ${cassetteOptionHelp.value}: ${cassetteOptionHelp.help}` });
    hints.set('cassettes', cassetteHint);
    const cassetteError = element('p', { class: 'fehler', id: 'fehler-cassettes', hidden: true });
    errorLines.set('cassettes', cassetteError);
    cassettes.append(cassetteHint, cassetteError);
    device.append(cassettes);
    for (const field of sharedFields) device.append(fieldRow(field));
    device.append(element('div', { class: 'knoepfe' }, resetButton), savedLine);
    device.addEventListener('submit', (event) => {
      event.preventDefault();
      answerForm();
    });
    panel.append(device);

    const result = element('section', { id: 'ergebnis', 'aria-labelledby': 'titel-ergebnis' });
    result.append(element('h2', { id: 'titel-ergebnis', text: 'Ergebnis' }), announced, note,
      messages,
      tableWrap, element('p', { class: 'knoepfe' }, csvLink, copyButton, copied));
    panel.append(result);

    // Another question, or a ticked cassette, answers at once once the question's fields hold
    // something; a typed value when the form is sent (Enter, Berechnen), not when the field loses
    // the focus, which would move the page under the pointer.
    questionSelect.addEventListener('change', () => {
      show(questions.find((question) => question.id === questionSelect.value));
      if (questionFilled()) answerForm();
      else showAnswer(null);
    });
    panel.addEventListener('change', (event) => {
      if (event.target.type === 'checkbox' && questionFilled()) answerForm();
    });
    saveButton.addEventListener('click', () => answerForm(true));
    resetButton.addEventListener('click', () => {
      localStorage.removeItem(storageKey);
      savedLine.textContent = 'Gespeicherte Werte vergessen.';
      answerForm();
    });
    copyButton.addEventListener('click', () => {
      navigator.clipboard.writeText(answerText).then(() => {
        copied.textContent = 'Kopiert.';
      }, () => {
        copied.textContent = 'Kopieren nicht möglich.';
      });
    });
  }

  function show(question) {
    current = question;
    questionSelect.value = question.id;
    for (const [id, form] of questionForms) form.hidden = id !== question.id;
  }

  // Whether a field of the question shown holds something.
  function questionFilled() {
    return current.fields.some((field) => {
      const input = inputs.get(field.id);
      return field.points ? input.some(([r, t]) => r.value.trim() || t.value.trim())
        : input.value.trim() !== '';
    });
  }

  // The argument list of the question shown, from its fields.
  function formArguments(save = false) {
    const options = [];
    const readings = [];
    for (const field of current.fields) {
      if (field.readings) {
        readings.push(...inputs.get(field.id).value.trim().split(/\s+/).filter((t) => t !== ''));
      } else if (field.points) {
        const points = inputs.get(field.id).map(([reading, time]) =>
          [reading.value.trim(), time.value.trim()]).filter(([r, t]) => r !== '' || t !== '');
        if (points.length === 0) points.push(['', '']);
        for (const [reading, time] of points) options.push(field.option, reading + '=' + time);
      } else if (field.part === 1) {
        continue; // with part 0
      } else if (field.part === 0) {
        const second = current.fields.find((f) => f.option === field.option && f.part === 1);
        options.push(field.option, inputs.get(field.id).value.trim(),
          inputs.get(second.id).value.trim());
      } else {
        const value = inputs.get(field.id).value.trim();
        if (value !== '' || field.option === current.option) options.push(field.option, value);
      }
    }
    if (current.option && !options.includes(current.option)) options.unshift(current.option);
    for (const [label, box] of cassetteBoxes) if (box.checked) options.push(cassetteOption, label);
    for (const field of sharedFields) {
      const value = inputs.get(field.id).value.trim();
      if (value !== '') options.push(field.option, value);
    }
    if (save) options.push(saveOption);
    return options.concat(readings);
  }

  // The fields filled from an argument list, and the question it asks shown.
  function fillForms(args) {
    const question = questions.find((q) => q.option && args.some((a) => optionNamed(a)?.long ===
      q.option)) || questions[0];
    show(question);
    for (const [, box] of cassetteBoxes) box.checked = false;
    for (const field of [...question.fields, ...sharedFields]) {
      const input = inputs.get(field.id);
      if (field.points) input.forEach(([r, t]) => { r.value = ''; t.value = ''; });
      else input.value = '';
    }
    const readings = [];
    let point = 0;
    for (let index = 0; index < args.length; index++) {
      const option = optionNamed(args[index].replace(/=.*/, ''));
      if (!option || !args[index].startsWith('-')) {
        readings.push(args[index]);
        continue;
      }
      const joined = args[index].includes('=') ? args[index].replace(/^[^=]*=/, '') : null;
      const values = option.values === 0 ? [] : joined !== null ? [joined]
        : args.slice(index + 1, index + 1 + option.values);
      if (joined === null) index += values.length;
      if (option.long === cassetteOption) {
        const label = cassetteLabel(values[0] || '');
        for (const [name, box] of cassetteBoxes) if (name === label) box.checked = true;
        continue;
      }
      for (const field of [...question.fields, ...sharedFields]) {
        if (field.option !== option.long) continue;
        if (field.points) {
          const rows = inputs.get(field.id);
          if (point < rows.length) {
            const [reading, time] = (values[0] || '').split(/=(.*)/);
            rows[point][0].value = reading;
            rows[point][1].value = time || '';
            point++;
          }
        } else {
          inputs.get(field.id).value = values[field.part || 0] || '';
        }
      }
    }
    const readingField = question.fields.find((field) => field.readings);
    if (readingField) inputs.get(readingField.id).value = readings.join(' ');
  }

  // The label of the cassette that a value of --cassette names ("750" -> "L-750"), or "".
  function cassetteLabel(name) {
    const pointer = utf8(name);
    const label = module.UTF8ToString(module._rechner_cassette(pointer));
    module._free(pointer);
    return label;
  }

  // --- The answer ----------------------------------------------------------------------------

  // RFC 4180: records end in CR LF, a quoted field doubles its quotes.
  function csvRecords(text, separator) {
    const records = [];
    let record = [];
    let field = '';
    let quoted = false;
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (quoted) {
        if (c === '"' && text[i + 1] === '"') {
          field += '"';
          i++;
        } else if (c === '"') {
          quoted = false;
        } else {
          field += c;
        }
      } else if (c === '"') {
        quoted = true;
      } else if (c === separator) {
        record.push(field);
        field = '';
      } else if (c === '\r' && text[i + 1] === '\n') {
        record.push(field);
        records.push(record);
        record = [];
        field = '';
        i++;
      } else {
        field += c;
      }
    }
    if (field !== '' || record.length) {
      record.push(field);
      records.push(record);
    }
    return records;
  }

  // The field of the form that an error concerns: the option a usage error names (a reading, or
  // no argument, is the readings' field), otherwise the question's first field.
  function fieldOfError(answer) {
    if (answer.status === 2 && answer.field) {
      const option = optionNamed(answer.field);
      if (option) {
        if (option.long === cassetteOption) return 'cassettes';
        const field = [...current.fields, ...sharedFields].find((f) => f.option === option.long);
        if (field) return field.id;
        return null;
      }
    }
    return current.fields[0].id;
  }

  function clearErrors() {
    for (const [id, line] of errorLines) {
      line.hidden = true;
      line.textContent = '';
      const target = document.getElementById('feld-' + id);
      if (target) setInvalid(target, id, false);
    }
  }

  function setInvalid(target, id, invalid) {
    const inputsOf = target.tagName === 'FIELDSET' ? target.querySelectorAll('input') : [target];
    for (const input of inputsOf) {
      if (invalid) input.setAttribute('aria-invalid', 'true');
      else input.removeAttribute('aria-invalid');
      const described = [hints.has(id) ? 'hinweis-' + id : null, invalid ? 'fehler-' + id : null]
        .filter(Boolean).join(' ');
      if (described) input.setAttribute('aria-describedby', described);
      else input.removeAttribute('aria-describedby');
    }
  }

  // Shows `answer` in the Ergebnis region and its errors beside their fields; null: nothing.
  function showAnswer(shown) {
    const answer = shown ?? { status: 0, text: '', csv: null, errors: [], note: '' };
    clearErrors();
    note.hidden = answer.note === '';
    note.textContent = answer.note;
    messages.textContent = '';
    messages.hidden = answer.errors.length === 0;
    if (answer.errors.length) {
      const id = fieldOfError(answer);
      const line = id ? errorLines.get(id) : null;
      for (const text of answer.errors) messages.append(element('li', { text }));
      if (line) {
        line.textContent = answer.errors.join('\n');
        line.hidden = false;
        setInvalid(document.getElementById('feld-' + id), id, true);
      }
    }
    tableWrap.textContent = '';
    if (csvUrl) URL.revokeObjectURL(csvUrl);
    csvUrl = null;
    const records = answer.csv ? csvRecords(answer.csv, answer.separator) : [];
    if (records.length) {
      // On a narrow screen each row stands as a block of its cells, each cell under its
      // column's name (data-name); the roles keep it a table for assistive technology.
      const table = element('table', { role: 'table' });
      const head = element('tr', { role: 'row' });
      for (const name of records[0]) {
        head.append(element('th', { scope: 'col', role: 'columnheader', text: name }));
      }
      table.append(element('thead', { role: 'rowgroup' }, head));
      const body = element('tbody', { role: 'rowgroup' });
      for (const record of records.slice(1)) {
        const row = element('tr', { role: 'row' });
        record.forEach((cell, column) => row.append(element('td', { role: 'cell',
          'data-name': records[0][column] ?? '', text: cell })));
        body.append(row);
      }
      table.append(body);
      tableWrap.append(table);
      csvUrl = URL.createObjectURL(new Blob([answer.csv], { type: 'text/csv;charset=utf-8' }));
      csvLink.href = csvUrl;
    }
    csvLink.hidden = !csvUrl;
    const rows = Math.max(0, records.length - 1);
    announced.textContent = !shown ? '' : answer.errors.length ? answer.errors.join(' ')
      : `Ergebnis: ${rows} ${rows === 1 ? 'Zeile' : 'Zeilen'}`;
    answerText = answer.text;
    copyButton.hidden = answer.text === '';
    copied.textContent = '';
    resetButton.disabled = localStorage.getItem(storageKey) === null;
    setState(shown ? 'answered' : 'ready');
  }

  function answer(args) {
    const result = run(args);
    showAnswer(result);
    return result;
  }

  function answerForm(save = false) {
    const args = formArguments(save);
    savedLine.textContent = '';
    const result = answer(args);
    if (save && result.status === 0) savedLine.textContent = 'K gespeichert.';
    history.replaceState(null, '', location.pathname + addressOfArguments(formArguments()) +
      location.hash);
  }

  // --- Start -----------------------------------------------------------------------------------

  function started() {
    if (description) return Promise.resolve();
    return loadModule().then(() => {
      build();
      for (const question of questions) {
        for (const field of question.fields) {
          if (field.option && !optionNamed(field.option)) throw new Error(field.option);
        }
      }
      const args = argumentsOfAddress(location.search);
      fillForms(args);
      setState('ready');
      if (args.length) answer(args);
      else resetButton.disabled = localStorage.getItem(storageKey) === null;
    }).catch((error) => {
      panel.textContent = 'Der Rechner konnte nicht starten: ' + error.message;
      setState('failed');
    });
  }

  // Keys typed into the forms are theirs, not the screen's program's.
  panel.addEventListener('keydown', (event) => event.stopPropagation());

  window.spulenlaufRechner = {
    ready: () => started(),
    run: (args) => run(args),
    open: (search) => { // as opening the page at that address does
      const args = argumentsOfAddress(search);
      fillForms(args);
      return answer(args);
    },
  };

  started();
})();
