'use strict';
// Sorting, the filter, the player and the colour scheme of a page whose table is complete
// without this script. Names and tags are only ever read as text and written as text.
(() => {
  const root = document.documentElement;
  root.classList.add('js');

  // Dark or light: the system's choice, unless the visitor picked one here; set before the first
  // row is drawn.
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

  // The script runs in the head, so that the page is laid out for it from the first row on; the
  // rest waits for the table.
  function start() {
    const table = document.getElementById('files');
    const body = document.getElementById('rows');
    const dirs = document.getElementById('dirs');
    const headers = Array.from(table.tHead.rows[0].cells);
    const filter = document.getElementById('filter');
    const count = document.getElementById('count');
    const audio = document.getElementById('audio');
    const now = document.getElementById('now');
    const shuffle = document.getElementById('shuffle');
    const themeButton = document.getElementById('theme');
    const cover = document.querySelector('.cover');

    // Every cell carries its column's key as the class "c-KEY".
    const cellOf = (row, key) => row.querySelector(`.c-${key}`);
    const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });
    // Case and accents aside: "beyonce" finds "Beyoncé".
    const fold = (text) =>
      (/[^\0-\x7f]/.test(text) ? text.normalize('NFD').replace(/\p{M}/gu, '') : text).toLowerCase();

    // What the filter looks in, read once: the name, artist, title and album.
    const searchText = (row) =>
      fold(['name', 'artist', 'title', 'album'].map((key) => cellOf(row, key).textContent).join('\n'));
    const items = Array.from(body.rows, (row, index) => ({
      row,
      index,
      playable: cellOf(row, 'play').firstElementChild !== null,
      values: {},
      search: searchText(row),
      shown: true,
    }));
    const itemOf = new Map(items.map((item) => [item.row, item]));
    const dirRows = dirs ? Array.from(dirs.rows, (row) => ({ row, search: searchText(row), shown: true })) : [];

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
    const columns = new Map();
    for (const header of headers) {
      // Sorting needs this script, so its buttons are made here, out of the headings' text.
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

    const valueOf = (item, column) => {
      if (!(column.key in item.values)) item.values[column.key] = column.read(cellOf(item.row, column.key));
      return item.values[column.key];
    };

    let sort = null; // { key, descending }
    let query = '';

    // The rows are written in their names' order, numbers as numbers and case and accents aside,
    // which is the Name column's sort; every other column's ties keep it.
    function sortedItems() {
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

    let order = items;
    function showSort() {
      for (const [key, column] of columns) {
        if (sort && sort.key === key) {
          column.header.setAttribute('aria-sort', sort.descending ? 'descending' : 'ascending');
        } else if (!sort && key === 'n') {
          column.header.setAttribute('aria-sort', 'ascending');
        } else {
          column.header.removeAttribute('aria-sort');
        }
      }
      const next = sortedItems();
      if (next.length === order.length && next.every((item, i) => item === order[i])) return;
      order = next;
      fillGroups();
      sizeGroups();
    }

    // The rows go into bodies of GROUP rows each, the first the page's own: a body out of sight is
    // neither styled nor laid out, and takes the height its shown rows are thought to need, so that
    // a sort or a keystroke costs what the screen shows.
    const GROUP = 64;
    const groups = [body];
    for (let start = GROUP; start < items.length; start += GROUP) {
      const group = document.createElement('tbody');
      groups[groups.length - 1].after(group);
      groups.push(group);
    }
    function fillGroups() {
      groups.forEach((group, g) => group.append(...order.slice(g * GROUP, (g + 1) * GROUP).map((item) => item.row)));
    }
    let rowHeight = 40;
    if (groups.length > 1) {
      fillGroups();
      rowHeight = body.getBoundingClientRect().height / GROUP || rowHeight;
    }
    function sizeGroups() {
      if (groups.length === 1) return;
      groups.forEach((group, g) => {
        let shown = 0;
        for (let i = g * GROUP; i < Math.min((g + 1) * GROUP, order.length); ++i) shown += order[i].shown ? 1 : 0;
        group.hidden = shown === 0;
        group.style.containIntrinsicHeight = `${Math.round(shown * rowHeight)}px`;
      });
    }

    function showFilter() {
      const wanted = fold(query.trim());
      let shown = 0;
      for (const entry of items.concat(dirRows)) {
        const show = wanted === '' || entry.search.includes(wanted);
        if (show !== entry.shown) {
          entry.row.hidden = !show;
          entry.shown = show;
        }
        if (show && 'playable' in entry) shown += 1;
      }
      if (count) count.textContent = `${shown} of ${items.length} files`;
      sizeGroups();
    }

    // The fragment holds "sort=KEY-asc|desc" and "q=TEXT"; anything else in it is left unread.
    function readFragment() {
      const params = new URLSearchParams(location.hash.slice(1));
      const given = /^([a-z]+)-(asc|desc)$/.exec(params.get('sort') ?? '');
      sort = given && columns.has(given[1]) ? { key: given[1], descending: given[2] === 'desc' } : null;
      query = params.get('q') ?? '';
      if (filter) filter.value = query;
    }

    function fragmentText() {
      const params = new URLSearchParams();
      if (sort) params.set('sort', `${sort.key}-${sort.descending ? 'desc' : 'asc'}`);
      if (query !== '') params.set('q', query);
      const text = params.toString();
      return text === '' ? location.pathname + location.search : `#${text}`;
    }

    let applied = null;
    function writeFragment(push) {
      const target = fragmentText();
      if (push) history.pushState(null, '', target);
      else history.replaceState(null, '', target);
      applied = location.hash;
    }

    function applyFragment() {
      if (location.hash === applied) return;
      applied = location.hash;
      readFragment();
      showSort();
      showFilter();
    }

    for (const [key, column] of columns) {
      column.button.addEventListener('click', () => {
        const descending = sort && sort.key === key ? !sort.descending : false;
        sort = { key, descending };
        showSort();
        writeFragment(true);
      });
    }

    if (filter) {
      filter.addEventListener('input', () => {
        query = filter.value;
        showFilter();
        writeFragment(false);
      });
      filter.addEventListener('keydown', (event) => {
        if (event.key !== 'Escape' || filter.value === '') return;
        event.preventDefault();
        filter.value = '';
        query = '';
        showFilter();
        writeFragment(false);
      });
    }
    window.addEventListener('popstate', applyFragment);
    window.addEventListener('hashchange', applyFragment);

    // Times as the visitor's clock shows them.
    const two = (n) => String(n).padStart(2, '0');
    for (const time of table.querySelectorAll('time')) {
      const when = new Date(time.dateTime);
      if (Number.isNaN(when.getTime())) continue;
      time.textContent = `${when.getFullYear()}-${two(when.getMonth() + 1)}-${two(when.getDate())} ` +
        `${two(when.getHours())}:${two(when.getMinutes())}`;
    }

    // The player: the visible MP3 rows in the table's order are the queue.
    let current = null;
    const played = [];

    const queue = () => order.filter((item) => item.playable && item.shown);
    const cellText = (item, key) => cellOf(item.row, key).textContent;
    // The link's text: the name cell may also hold a note on the file.
    const nameText = (item) => cellOf(item.row, 'name').firstElementChild.textContent;

    function describe(item) {
      const title = cellText(item, 'title') || nameText(item);
      const artist = cellText(item, 'artist');
      now.textContent = artist ? `${artist} – ${title}` : title;
      if (!('mediaSession' in navigator) || typeof MediaMetadata !== 'function') return;
      // A page opened from disk has no address a system's player may fetch the cover from.
      const artwork = cover && location.protocol !== 'file:' ? [{ src: cover.src }] : [];
      navigator.mediaSession.metadata = new MediaMetadata({ title, artist, album: cellText(item, 'album'), artwork });
    }

    function play(item) {
      clearTimeout(stepOn);
      if (current) current.row.removeAttribute('aria-current');
      current = item;
      if (!item) {
        audio.pause();
        now.textContent = '';
        return;
      }
      played.push(item);
      item.row.setAttribute('aria-current', 'true');
      audio.src = cellOf(item.row, 'name').firstElementChild.href;
      describe(item);
      audio.play().catch(() => {});
    }

    // A row whose file the browser cannot play (gone since the page was written, or not audio it
    // knows) says so in words, and the queue goes on without it; a whole pass of such rows stops.
    let failures = 0;
    let stepOn = 0;

    function markUnplayable(item, unplayable) {
      const note = cellOf(item.row, 'name').querySelector('.unplayable');
      if (!unplayable) {
        note?.remove();
        return;
      }
      if (note) return;
      const text = document.createElement('span');
      text.className = 'unplayable';
      text.textContent = 'cannot be played';
      cellOf(item.row, 'name').append(text);
    }

    function failed() {
      const item = current;
      if (!item) return;
      markUnplayable(item, true);
      failures += 1;
      audio.pause();
      if (failures >= queue().length) {
        play(null);
        failures = 0;
        now.textContent = 'Stopped: none of these files could be played.';
        return;
      }
      const said = `${now.textContent} cannot be played`;
      now.textContent = said;
      // Long enough to be read before the next row's title replaces it; after the last row the
      // words stay.
      stepOn = setTimeout(() => {
        if (current !== item) return;
        step(true);
        if (!current) now.textContent = said;
      }, 1500);
    }

    function step(forward) {
      const list = queue();
      if (list.length === 0) return play(null);
      if (shuffle && shuffle.getAttribute('aria-pressed') === 'true') {
        if (!forward && played.length > 1) {
          played.pop();
          return play(played.pop());
        }
        const others = list.filter((item) => item !== current);
        return play(others.length ? others[Math.floor(Math.random() * others.length)] : list[0]);
      }
      const at = current ? list.indexOf(current) : -1;
      const next = forward ? at + 1 : at - 1;
      if (at === -1) return play(forward ? list[0] : list[list.length - 1]);
      if (next < 0) return play(list[0]);
      return play(next < list.length ? list[next] : null);
    }

    function playAll() {
      const list = queue();
      if (shuffle && shuffle.getAttribute('aria-pressed') === 'true' && list.length) {
        return play(list[Math.floor(Math.random() * list.length)]);
      }
      return play(list[0] ?? null);
    }

    function playOrPause() {
      if (!current) return playAll();
      if (audio.paused) return audio.play().catch(() => {});
      return audio.pause();
    }

    // "Download playlist" saves one that plays wherever it is saved: built at the click from the
    // rows, its addresses absolute from the page's own, as the browser resolves the links. The
    // written playlist beside the page stays for players given its address.
    const saved = document.querySelector('.player a[download]');
    const oneLine = (text) => text.replace(/[\0-\x1f\x7f-\x9f\u2028\u2029]/g, ' ');
    function playlistText() {
      const lines = ['#EXTM3U'];
      for (const item of items) {
        if (!item.playable) continue;
        const seconds = readers.length(cellOf(item.row, 'length'));
        const artist = cellText(item, 'artist');
        const title = cellText(item, 'title');
        const text = artist && title ? `${artist} - ${title}` : nameText(item);
        lines.push(`#EXTINF:${seconds ?? -1},${oneLine(text)}`, cellOf(item.row, 'name').firstElementChild.href);
      }
      return `${lines.join('\n')}\n`;
    }
    if (saved) {
      const written = saved.getAttribute('href');
      saved.download = decodeURIComponent(written.slice(written.lastIndexOf('/') + 1));
      saved.addEventListener('click', () => {
        if (saved.href.startsWith('blob:')) URL.revokeObjectURL(saved.href);
        saved.href = URL.createObjectURL(new Blob([playlistText()], { type: 'audio/x-mpegurl' }));
      });
    }

    if (audio) {
      table.addEventListener('click', (event) => {
        const button = event.target.closest('button');
        const item = button && itemOf.get(button.closest('tr'));
        if (!item) return;
        if (item === current && !audio.error) playOrPause();
        else play(item);
      });
      document.getElementById('play-all').addEventListener('click', playAll);
      document.getElementById('previous').addEventListener('click', () => step(false));
      document.getElementById('next').addEventListener('click', () => step(true));
      shuffle.addEventListener('click', () => {
        shuffle.setAttribute('aria-pressed', String(shuffle.getAttribute('aria-pressed') !== 'true'));
      });
      audio.addEventListener('ended', () => step(true));
      audio.addEventListener('error', failed);
      audio.addEventListener('playing', () => {
        failures = 0;
        if (current) markUnplayable(current, false);
      });
      if ('mediaSession' in navigator) {
        const actions = {
          play: () => audio.play().catch(() => {}),
          pause: () => audio.pause(),
          previoustrack: () => step(false),
          nexttrack: () => step(true),
        };
        for (const [action, handler] of Object.entries(actions)) {
          try {
            navigator.mediaSession.setActionHandler(action, handler);
          } catch {
            // an action this browser does not know
          }
        }
      }
    }

    // Keys: "/" to the filter; Space, N and P for the player, unless a control has the focus, so
    // that Space still presses a focused button and letters reach a text field.
    document.addEventListener('keydown', (event) => {
      if (event.ctrlKey || event.metaKey || event.altKey || event.defaultPrevented) return;
      const target = event.target;
      if (target instanceof Element && target.closest('input, textarea, select, button, a, audio, [contenteditable]')) {
        return;
      }
      if (event.key === '/' && filter) {
        event.preventDefault();
        filter.focus();
      } else if (!audio) {
        // no player without a script's queue
      } else if (event.key === ' ') {
        event.preventDefault();
        playOrPause();
      } else if (event.key === 'n' || event.key === 'N') {
        step(true);
      } else if (event.key === 'p' || event.key === 'P') {
        step(false);
      }
    });

    function showTheme() {
      const theme = applyStoredTheme();
      const isDark = theme === 'dark' || (theme !== 'light' && dark.matches);
      themeButton.setAttribute('aria-pressed', String(isDark));
    }
    themeButton.addEventListener('click', () => {
      const isDark = themeButton.getAttribute('aria-pressed') === 'true';
      try {
        localStorage.setItem('mp3tohtml-theme', isDark ? 'light' : 'dark');
      } catch {
        root.dataset.theme = isDark ? 'light' : 'dark';
        themeButton.setAttribute('aria-pressed', String(!isDark));
        return;
      }
      showTheme();
    });
    dark.addEventListener('change', showTheme);
    showTheme();

    applyFragment();
    root.dataset.ready = 'true';
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})();
