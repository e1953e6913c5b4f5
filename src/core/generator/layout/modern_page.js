'use strict';
// Sorting, the filter, the player and the colour scheme of a page whose table is complete
// without this script. Names and tags are only ever read as text and written as text.
(() => {
  const root = document.documentElement;
  root.classList.add('js');

  // Theme: the system's choice, unless the visitor picked one here; set before the first row is
  // drawn.
  const dark = window.matchMedia('(prefers-color-scheme: dark)');

  function applyStoredTheme() {
    let theme = null;
    try {
      theme = localStorage.getItem('mp3tohtml-theme');
    } catch {
      // storage this page may not use
    }
    if (theme === 'dark' || theme === 'light') root.dataset.theme = theme;
    else delete root.dataset.theme;
    return theme;
  }
  applyStoredTheme();

  function showTheme(button) {
    const theme = applyStoredTheme();
    const isDark = theme === 'dark' || (theme !== 'light' && dark.matches);
    button.setAttribute('aria-pressed', String(isDark));
  }

  function toggleTheme(button) {
    const isDark = button.getAttribute('aria-pressed') === 'true';
    try {
      localStorage.setItem('mp3tohtml-theme', isDark ? 'light' : 'dark');
    } catch {
      root.dataset.theme = isDark ? 'light' : 'dark';
      button.setAttribute('aria-pressed', String(!isDark));
      return;
    }
    showTheme(button);
  }

  function startTheme() {
    const button = document.getElementById('theme');
    button.addEventListener('click', () => toggleTheme(button));
    dark.addEventListener('change', () => showTheme(button));
    showTheme(button);
  }

  // The table model: every cell carries its column's key as the class "c-KEY".
  const cellOf = (row, key) => row.querySelector(`.c-${key}`);
  const cellText = (item, key) => cellOf(item.row, key).textContent;
  // The link's text: the name cell may also hold a note on the file.
  const nameText = (item) => cellOf(item.row, 'name').firstElementChild.textContent;
  const addressOf = (item) => cellOf(item.row, 'name').firstElementChild.href;

  // Case and accents aside: "beyonce" finds "Beyoncé".
  const fold = (text) => (/[^\0-\x7f]/.test(text) ? text.normalize('NFD').replace(/\p{M}/gu, '') : text).toLowerCase();
  // What the filter looks in, read once: the name, artist, title and album.
  const searchText = (row) =>
    fold(['name', 'artist', 'title', 'album'].map((key) => cellOf(row, key).textContent).join('\n'));

  // What each sortable column sorts by, read from the cell; null sorts last both ways.
  const number = (text) => (text === '' ? null : Number(text));
  const readers = {
    n: (cell) => number(cell.textContent),
    length: (cell) => {
      const text = cell.textContent;
      return text === '' ? null : text.split(':').reduce((total, part) => total * 60 + Number(part), 0);
    },
    bitrate: (cell) => number(cell.textContent.split(' ')[0]),
    size: (cell) => number(cell.title.split(' ')[0].replaceAll(',', '')),
    modified: (cell) => {
      const time = cell.firstElementChild;
      return time ? Date.parse(time.dateTime) : null;
    },
  };
  const textReader = (cell) => (cell.textContent === '' ? null : cell.textContent);

  // Sorting needs this script, so its buttons are made here, out of the headings' text; each
  // header names its column's key and kind.
  function sortColumns(table) {
    const columns = new Map();
    for (const header of table.tHead.rows[0].cells) {
      const kind = header.dataset.kind;
      if (kind === 'play') continue;
      const key = header.className.slice('c-'.length);
      const button = document.createElement('button');
      button.type = 'button';
      button.append(...header.childNodes);
      header.append(button);
      const read = readers[key] ?? (kind === 'number' ? (cell) => number(cell.textContent) : textReader);
      columns.set(key, { key, header, button, read });
    }
    return columns;
  }

  function readTable() {
    const table = document.getElementById('files');
    const body = document.getElementById('rows');
    const dirs = document.getElementById('dirs');
    const items = Array.from(body.rows, (row, index) => ({
      row,
      index,
      playable: cellOf(row, 'play').firstElementChild !== null,
      values: {},
      search: searchText(row),
      shown: true,
    }));
    return {
      table,
      body,
      items,
      itemOf: new Map(items.map((item) => [item.row, item])),
      dirRows: dirs ? Array.from(dirs.rows, (row) => ({ row, search: searchText(row), shown: true })) : [],
      columns: sortColumns(table),
      order: items, // the items in the order shown
      sort: null, // { key, descending }
      query: '',
      filter: document.getElementById('filter'),
      count: document.getElementById('count'),
      groups: [body],
      rowHeight: 40,
      applied: null, // the fragment last read or written
    };
  }

  const valueOf = (item, column) => {
    if (!(column.key in item.values)) item.values[column.key] = column.read(cellOf(item.row, column.key));
    return item.values[column.key];
  };

  // The rows go into bodies of GROUP rows each, the first the page's own: a body out of sight is
  // neither styled nor laid out, and takes the height its shown rows are thought to need, so that
  // a sort or a keystroke costs what the screen shows.
  const GROUP = 64;

  function makeGroups(view) {
    for (let at = GROUP; at < view.items.length; at += GROUP) {
      const group = document.createElement('tbody');
      view.groups[view.groups.length - 1].after(group);
      view.groups.push(group);
    }
    if (view.groups.length === 1) return;
    fillGroups(view);
    view.rowHeight = view.body.getBoundingClientRect().height / GROUP || view.rowHeight;
  }

  function fillGroups(view) {
    view.groups.forEach((group, g) =>
      group.append(...view.order.slice(g * GROUP, (g + 1) * GROUP).map((item) => item.row)),
    );
  }

  function sizeGroups(view) {
    if (view.groups.length === 1) return;
    view.groups.forEach((group, g) => {
      let shown = 0;
      for (let i = g * GROUP; i < Math.min((g + 1) * GROUP, view.order.length); ++i) {
        shown += view.order[i].shown ? 1 : 0;
      }
      group.hidden = shown === 0;
      group.style.containIntrinsicHeight = `${Math.round(shown * view.rowHeight)}px`;
    });
  }

  // Sort: the rows are written in their names' order, numbers as numbers and case and accents
  // aside, which is the Name column's sort; every other column's ties keep it.
  const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

  function sortedItems({ items, columns, sort }) {
    if (!sort) return items;
    if (sort.key === 'name') return sort.descending ? items.slice().reverse() : items;
    const column = columns.get(sort.key);
    const sign = sort.descending ? -1 : 1;
    return items.slice().sort((a, b) => {
      const x = valueOf(a, column);
      const y = valueOf(b, column);
      if (x === null || y === null) {
        if (x !== y) return x === null ? 1 : -1;
      } else {
        const order = typeof x === 'number' ? x - y : collator.compare(x, y);
        if (order !== 0) return sign * order;
      }
      return a.index - b.index;
    });
  }

  function markSorted({ columns, sort }) {
    for (const [key, column] of columns) {
      if (sort && sort.key === key) {
        column.header.setAttribute('aria-sort', sort.descending ? 'descending' : 'ascending');
      } else if (!sort && key === 'n') {
        column.header.setAttribute('aria-sort', 'ascending');
      } else {
        column.header.removeAttribute('aria-sort');
      }
    }
  }

  function showSort(view) {
    markSorted(view);
    const next = sortedItems(view);
    if (next.length === view.order.length && next.every((item, i) => item === view.order[i])) return;
    view.order = next;
    fillGroups(view);
    sizeGroups(view);
  }

  function startSorting(view) {
    for (const [key, column] of view.columns) {
      column.button.addEventListener('click', () => {
        const descending = view.sort && view.sort.key === key ? !view.sort.descending : false;
        view.sort = { key, descending };
        showSort(view);
        writeFragment(view, true);
      });
    }
  }

  // Filter.
  function showFilter(view) {
    const wanted = fold(view.query.trim());
    let shown = 0;
    for (const entry of view.items.concat(view.dirRows)) {
      const show = wanted === '' || entry.search.includes(wanted);
      if (show !== entry.shown) {
        entry.row.hidden = !show;
        entry.shown = show;
      }
      if (show && 'playable' in entry) shown += 1;
    }
    if (view.count) view.count.textContent = `${shown} of ${view.items.length} files`;
    sizeGroups(view);
  }

  function setQuery(view, query) {
    view.query = query;
    showFilter(view);
    writeFragment(view, false);
  }

  function startFilter(view) {
    const filter = view.filter;
    if (!filter) return;
    filter.addEventListener('input', () => setQuery(view, filter.value));
    filter.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || filter.value === '') return;
      event.preventDefault();
      filter.value = '';
      setQuery(view, '');
    });
  }

  // Fragment: "sort=KEY-asc|desc" and "q=TEXT"; anything else in it is left unread.
  function readFragment(view) {
    const params = new URLSearchParams(location.hash.slice(1));
    const given = /^([a-z]+)-(asc|desc)$/.exec(params.get('sort') ?? '');
    view.sort = given && view.columns.has(given[1]) ? { key: given[1], descending: given[2] === 'desc' } : null;
    view.query = params.get('q') ?? '';
    if (view.filter) view.filter.value = view.query;
  }

  function fragmentText({ sort, query }) {
    const params = new URLSearchParams();
    if (sort) params.set('sort', `${sort.key}-${sort.descending ? 'desc' : 'asc'}`);
    if (query !== '') params.set('q', query);
    const text = params.toString();
    return text === '' ? location.pathname + location.search : `#${text}`;
  }

  function writeFragment(view, push) {
    const target = fragmentText(view);
    if (push) history.pushState(null, '', target);
    else history.replaceState(null, '', target);
    view.applied = location.hash;
  }

  function applyFragment(view) {
    if (location.hash === view.applied) return;
    view.applied = location.hash;
    readFragment(view);
    showSort(view);
    showFilter(view);
  }

  function startFragment(view) {
    window.addEventListener('popstate', () => applyFragment(view));
    window.addEventListener('hashchange', () => applyFragment(view));
  }

  // Times as the visitor's clock shows them.
  function showLocalTimes(table) {
    const two = (n) => String(n).padStart(2, '0');
    for (const time of table.querySelectorAll('time')) {
      const when = new Date(time.dateTime);
      if (Number.isNaN(when.getTime())) continue;
      time.textContent =
        `${when.getFullYear()}-${two(when.getMonth() + 1)}-${two(when.getDate())} ` +
        `${two(when.getHours())}:${two(when.getMinutes())}`;
    }
  }

  // Player: the visible MP3 rows in the table's order are the queue.
  const queue = ({ view }) => view.order.filter((item) => item.playable && item.shown);
  const shuffled = ({ shuffle }) => shuffle.getAttribute('aria-pressed') === 'true';
  const anyOf = (list) => list[Math.floor(Math.random() * list.length)];
  const resume = (audio) => audio.play().catch(() => {});

  function describe(player, item) {
    const title = cellText(item, 'title') || nameText(item);
    const artist = cellText(item, 'artist');
    player.now.textContent = artist ? `${artist} – ${title}` : title;
    if (!('mediaSession' in navigator) || typeof MediaMetadata !== 'function') return;
    // A page opened from disk has no address a system's player may fetch the cover from.
    const cover = player.cover;
    const artwork = cover && location.protocol !== 'file:' ? [{ src: cover.src }] : [];
    navigator.mediaSession.metadata = new MediaMetadata({ title, artist, album: cellText(item, 'album'), artwork });
  }

  function play(player, item) {
    clearTimeout(player.stepOn);
    if (player.current) player.current.row.removeAttribute('aria-current');
    player.current = item;
    if (!item) {
      player.audio.pause();
      player.now.textContent = '';
      return;
    }
    player.played.push(item);
    item.row.setAttribute('aria-current', 'true');
    player.audio.src = addressOf(item);
    describe(player, item);
    resume(player.audio);
  }

  function step(player, forward) {
    const list = queue(player);
    if (list.length === 0) return play(player, null);
    if (shuffled(player)) {
      if (!forward && player.played.length > 1) {
        player.played.pop();
        return play(player, player.played.pop());
      }
      const others = list.filter((item) => item !== player.current);
      return play(player, others.length ? anyOf(others) : list[0]);
    }
    const at = player.current ? list.indexOf(player.current) : -1;
    const next = forward ? at + 1 : at - 1;
    if (at === -1) return play(player, forward ? list[0] : list[list.length - 1]);
    if (next < 0) return play(player, list[0]);
    return play(player, next < list.length ? list[next] : null);
  }

  function playAll(player) {
    const list = queue(player);
    if (shuffled(player) && list.length) return play(player, anyOf(list));
    return play(player, list[0] ?? null);
  }

  function playOrPause(player) {
    if (!player.current) return playAll(player);
    if (player.audio.paused) return resume(player.audio);
    return player.audio.pause();
  }

  // A row whose file the browser cannot play (gone since the page was written, or not audio it
  // knows) says so in words, and the queue goes on without it; a whole pass of such rows stops.
  function markUnplayable(item, unplayable) {
    const name = cellOf(item.row, 'name');
    const note = name.querySelector('.unplayable');
    if (!unplayable) {
      note?.remove();
      return;
    }
    if (note) return;
    const text = document.createElement('span');
    text.className = 'unplayable';
    text.textContent = 'cannot be played';
    name.append(text);
  }

  function failed(player) {
    const item = player.current;
    if (!item) return;
    markUnplayable(item, true);
    player.failures += 1;
    player.audio.pause();
    if (player.failures >= queue(player).length) {
      play(player, null);
      player.failures = 0;
      player.now.textContent = 'Stopped: none of these files could be played.';
      return;
    }
    const said = `${player.now.textContent} cannot be played`;
    player.now.textContent = said;
    // Long enough to be read before the next row's title replaces it; after the last row the
    // words stay.
    player.stepOn = setTimeout(() => {
      if (player.current !== item) return;
      step(player, true);
      if (!player.current) player.now.textContent = said;
    }, 1500);
  }

  function startMediaSession(player) {
    if (!('mediaSession' in navigator)) return;
    const actions = {
      play: () => resume(player.audio),
      pause: () => player.audio.pause(),
      previoustrack: () => step(player, false),
      nexttrack: () => step(player, true),
    };
    for (const [action, handler] of Object.entries(actions)) {
      try {
        navigator.mediaSession.setActionHandler(action, handler);
      } catch {
        // an action this browser does not know
      }
    }
  }

  // The player, or null on a page without one.
  function startPlayer(view) {
    const audio = document.getElementById('audio');
    if (!audio) return null;
    const player = {
      view,
      audio,
      now: document.getElementById('now'),
      shuffle: document.getElementById('shuffle'),
      cover: document.querySelector('.cover'),
      current: null,
      played: [],
      failures: 0,
      stepOn: 0,
    };
    view.table.addEventListener('click', (event) => {
      const button = event.target.closest('button');
      const item = button && view.itemOf.get(button.closest('tr'));
      if (!item) return;
      if (item === player.current && !audio.error) playOrPause(player);
      else play(player, item);
    });
    document.getElementById('play-all').addEventListener('click', () => playAll(player));
    document.getElementById('previous').addEventListener('click', () => step(player, false));
    document.getElementById('next').addEventListener('click', () => step(player, true));
    player.shuffle.addEventListener('click', () => {
      player.shuffle.setAttribute('aria-pressed', String(!shuffled(player)));
    });
    audio.addEventListener('ended', () => step(player, true));
    audio.addEventListener('error', () => failed(player));
    audio.addEventListener('playing', () => {
      player.failures = 0;
      if (player.current) markUnplayable(player.current, false);
    });
    startMediaSession(player);
    return player;
  }

  // "Download playlist" saves one that plays wherever it is saved: built at the click from the
  // rows, its addresses absolute from the page's own, as the browser resolves the links. The
  // written playlist beside the page stays for players given its address.
  // Controls and line separators would end the entry's line.
  // eslint-disable-next-line no-control-regex
  const oneLine = (text) => text.replace(/[\0-\x1f\x7f-\x9f\u2028\u2029]/g, ' ');

  function playlistText(items) {
    const lines = ['#EXTM3U'];
    for (const item of items) {
      if (!item.playable) continue;
      const seconds = readers.length(cellOf(item.row, 'length'));
      const artist = cellText(item, 'artist');
      const title = cellText(item, 'title');
      const text = artist && title ? `${artist} - ${title}` : nameText(item);
      lines.push(`#EXTINF:${seconds ?? -1},${oneLine(text)}`, addressOf(item));
    }
    return `${lines.join('\n')}\n`;
  }

  function startDownload(view) {
    const saved = document.querySelector('.player a[download]');
    if (!saved) return;
    const written = saved.getAttribute('href');
    saved.download = decodeURIComponent(written.slice(written.lastIndexOf('/') + 1));
    saved.addEventListener('click', () => {
      if (saved.href.startsWith('blob:')) URL.revokeObjectURL(saved.href);
      saved.href = URL.createObjectURL(new Blob([playlistText(view.items)], { type: 'audio/x-mpegurl' }));
    });
  }

  // Keys: "/" to the filter; Space, N and P for the player, unless a control has the focus, so
  // that Space still presses a focused button and letters reach a text field.
  function onKey(event, filter, player) {
    if (event.ctrlKey || event.metaKey || event.altKey || event.defaultPrevented) return;
    const target = event.target;
    if (target instanceof Element && target.closest('input, textarea, select, button, a, audio, [contenteditable]')) {
      return;
    }
    if (event.key === '/' && filter) {
      event.preventDefault();
      filter.focus();
    } else if (!player) {
      // no player without a script's queue
    } else if (event.key === ' ') {
      event.preventDefault();
      playOrPause(player);
    } else if (event.key === 'n' || event.key === 'N') {
      step(player, true);
    } else if (event.key === 'p' || event.key === 'P') {
      step(player, false);
    }
  }

  // The script runs in the head, so that the page is laid out for it from the first row on; the
  // rest waits for the table.
  function start() {
    const view = readTable();
    makeGroups(view);
    startSorting(view);
    startFilter(view);
    startFragment(view);
    showLocalTimes(view.table);
    const player = startPlayer(view);
    startDownload(view);
    document.addEventListener('keydown', (event) => onKey(event, view.filter, player));
    startTheme();
    applyFragment(view);
    root.dataset.ready = 'true';
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})();
