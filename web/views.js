// The page's two views, "Rechner" (the calculator forms) and "Bildschirm" (the screen), as tabs.
// The forms' script, stylesheet and module (rechner.js, rechner.css, spulenlauf-rechner.js and
// .wasm) are fetched
// only when the Rechner is first shown, so that the screen's first prompt waits for none of them.
// Shown first: the view that the address's #rechner or #bildschirm names; else the Rechner when
// the address asks a question or the screen is narrow and upright (a phone held upright), else
// the screen.
'use strict';

(() => {
  const tabs = document.getElementById('views');
  const rechnerTab = document.getElementById('tab-rechner');
  const screenTab = document.getElementById('tab-bildschirm');
  const rechner = document.getElementById('rechner');
  const screen = document.getElementById('bildschirm');

  let loaded = false;
  rechner.dataset.state = 'idle'; // until rechner.js takes it over

  // The forms' stylesheet, the module's script and the forms' script, fetched together, the
  // scripts run in that order.
  function loadRechner() {
    if (loaded) return;
    loaded = true;
    const preload = document.createElement('link');
    preload.rel = 'preload';
    preload.as = 'fetch';
    preload.crossOrigin = 'anonymous';
    preload.href = 'spulenlauf-rechner.wasm';
    document.head.appendChild(preload);
    const style = document.createElement('link');
    style.rel = 'stylesheet';
    style.href = 'rechner.css';
    document.head.appendChild(style);
    for (const source of ['spulenlauf-rechner.js', 'rechner.js']) {
      const script = document.createElement('script');
      script.src = source;
      script.async = false;
      document.head.appendChild(script);
    }
  }

  function select(showRechner, focus = false) {
    rechnerTab.setAttribute('aria-selected', String(showRechner));
    screenTab.setAttribute('aria-selected', String(!showRechner));
    rechnerTab.tabIndex = showRechner ? 0 : -1;
    screenTab.tabIndex = showRechner ? -1 : 0;
    rechner.hidden = !showRechner;
    screen.hidden = showRechner;
    document.body.dataset.view = showRechner ? 'rechner' : 'bildschirm';
    if (focus) (showRechner ? rechnerTab : screenTab).focus();
    if (showRechner) loadRechner();
    else window.dispatchEvent(new Event('resize')); // the screen takes its size again
  }

  rechnerTab.addEventListener('click', () => select(true));
  screenTab.addEventListener('click', () => select(false));
  // The arrow keys move between the two tabs, Home and End to the first and the last.
  tabs.addEventListener('keydown', (event) => {
    event.stopPropagation(); // keys on the tabs are not the screen program's
    if (!['ArrowLeft', 'ArrowRight', 'Home', 'End'].includes(event.key)) return;
    event.preventDefault();
    const toRechner = event.key === 'Home' ||
      (event.key !== 'End' && rechnerTab.getAttribute('aria-selected') !== 'true');
    select(toRechner, true);
    keepInAddress(toRechner);
  });

  // #rechner or #bildschirm in the address chooses the view; choosing one by its tab keeps it there.
  function keepInAddress(showRechner) {
    history.replaceState(history.state, '', location.pathname + location.search +
      (showRechner ? '#rechner' : '#bildschirm'));
  }
  rechnerTab.addEventListener('click', () => keepInAddress(true));
  screenTab.addEventListener('click', () => keepInAddress(false));

  const narrowPortrait = window.matchMedia('(orientation: portrait) and (max-width: 600px)');
  if (location.hash === '#rechner' || location.hash === '#bildschirm') {
    select(location.hash === '#rechner');
  } else {
    select(location.search.length > 1 || narrowPortrait.matches);
  }
})();
