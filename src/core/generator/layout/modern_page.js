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
    showFound(view);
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
    readScope(view, params.get('in'));
  }

  function fragmentText({ sort, query, scope }) {
    const params = new URLSearchParams();
    if (sort) params.set('sort', `${sort.key}-${sort.descending ? 'desc' : 'asc'}`);
    if (query !== '') params.set('q', query);
    if (scope !== 'here') params.set('in', scope);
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
    showFound(view);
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

  // The library: every MP3 of the folders below this page, from its inert data block, read when
  // first wanted. Every value is checked before use; a block that is not as written means none.
  // A folder's address is its parent's and its own encoded segment joined, as the block gives them.
  const isText = (value) => typeof value === 'string';
  const isIndex = (value, below) => Number.isInteger(value) && value >= -1 && value < below;

  function parseLibrary(source) {
    const data = JSON.parse(source);
    const ok = data && data.v === 1 && isText(data.top) && isText(data.page);
    if (!ok || !Array.isArray(data.dirs) || !Array.isArray(data.tracks)) return null;
    const absolute = data.absolute === true;
    const dirs = [];
    for (const entry of data.dirs) {
      if (!Array.isArray(entry) || !isIndex(entry[0], dirs.length) || !isText(entry[1]) || !isText(entry[2])) {
        return null;
      }
      const parent = entry[0] === -1 ? null : dirs[entry[0]];
      const address = absolute || !parent ? entry[1] : parent.address + entry[1];
      const names = parent ? [...parent.names, entry[2]] : [entry[2]];
      dirs.push({ address, page: address + data.page, names, row: null });
    }
    const tracks = [];
    for (const entry of data.tracks) {
      if (!Array.isArray(entry) || !isIndex(entry[0], dirs.length) || entry[0] < 0) return null;
      if (!entry.slice(1, 7).every(isText) || !(entry[7] === null || Number.isFinite(entry[7]))) return null;
      const [at, href, text, artist, album, year, genre, seconds] = entry;
      const dir = dirs[at];
      const address = absolute ? href : dir.address + href;
      tracks.push({ lib: tracks.length, dir, address, href, text, artist, album, year, genre, seconds, row: null });
    }
    return { top: data.top, page: data.page, dirs, tracks };
  }

  let library;
  function readLibrary() {
    if (library !== undefined) return library;
    library = null;
    try {
      const element = document.getElementById('library');
      if (element) library = parseLibrary(element.textContent);
    } catch {
      // no library rather than no page
    }
    return library;
  }
  const libraryTracks = () => readLibrary()?.tracks ?? [];

  // A track is a row of this page (the table's item) or one of the library's ({ lib, ... }).
  const isLibraryTrack = (track) => 'lib' in track;
  const trackAddress = (track) => (isLibraryTrack(track) ? track.address : addressOf(track));
  function trackTexts(track) {
    if (isLibraryTrack(track)) return { title: track.text, artist: track.artist, album: track.album };
    return {
      title: cellText(track, 'title') || nameText(track),
      artist: cellText(track, 'artist'),
      album: cellText(track, 'album'),
    };
  }

  // The queue: what the player plays, kept small enough to be saved and made again.
  //   scope   'here': this page's MP3 rows; 'below': those, then the library's tracks (each
  //           folder below, depth-first in the order of its folder rows, each in its written order)
  //   seed    null: in order, the rows as the table shows them (order and filter) at each step;
  //           else the 32-bit seed of a shuffle of the scope's tracks as shown when it began
  //   begin   a shuffle's tracks begin at this index of the seed's order (the track picked first)
  //   tracks  the tracks in the order they play (a row's item, or a library track)
  //   at      the index in tracks of the one playing, -1 before the first
  // A shuffle plays every track once, then begins again with the next seed.
  const ownTracks = (view) => view.order.filter((item) => item.playable && item.shown);
  // Below, what a search of everything below leaves, or else every track.
  const belowTracks = (view) => view.found?.tracks ?? libraryTracks();
  const scopeTracks = (view, scope) =>
    scope === 'below' ? ownTracks(view).concat(belowTracks(view)) : ownTracks(view);
  const shuffled = ({ shuffle }) => shuffle.getAttribute('aria-pressed') === 'true';
  const randomSeed = () => crypto.getRandomValues(new Uint32Array(1))[0];
  const nextSeed = (seed) => (seed + 0x9e3779b9) >>> 0;
  const resume = (audio) => audio.play().catch(() => {});

  // Fisher and Yates's shuffle, its choices from a small generator (mulberry32) of the seed, so
  // that one number makes the same order again.
  function shuffledTracks(tracks, seed) {
    const list = tracks.slice();
    let state = seed >>> 0;
    const random = () => {
      state = (state + 0x6d2b79f5) >>> 0;
      let t = Math.imul(state ^ (state >>> 15), 1 | state);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    for (let i = list.length - 1; i > 0; --i) {
      const j = Math.floor(random() * (i + 1));
      [list[i], list[j]] = [list[j], list[i]];
    }
    return list;
  }

  const rotated = (list, begin) => list.slice(begin).concat(list.slice(0, begin));

  // A queue of the scope's tracks, in order or shuffled by seed, beginning with `first` if given.
  function makeQueue(view, scope, seed, first = null) {
    const base = scopeTracks(view, scope);
    if (seed === null) return { scope, seed, begin: 0, tracks: base, at: first ? base.indexOf(first) : -1 };
    const order = shuffledTracks(base, seed);
    const begin = Math.max(0, first ? order.indexOf(first) : 0);
    return { scope, seed, begin, tracks: rotated(order, begin), at: -1 };
  }

  // An in-order queue follows the table: its rows are read again as they are shown now.
  function refreshQueue(player) {
    const queue = player.queue;
    if (queue.seed !== null) return queue;
    queue.tracks = scopeTracks(player.view, queue.scope);
    queue.at = player.current ? queue.tracks.indexOf(player.current) : -1;
    return queue;
  }

  // The track a step goes to (and the queue's index moved there), or null at the end.
  function queueStep(player, forward) {
    const queue = refreshQueue(player);
    const { tracks } = queue;
    if (tracks.length === 0) return null;
    if (queue.seed === null) {
      if (queue.at === -1) queue.at = forward ? 0 : tracks.length - 1;
      else if (forward) queue.at += 1;
      else queue.at = Math.max(0, queue.at - 1);
      if (queue.at >= tracks.length) queue.at = -1;
      return tracks[queue.at] ?? null;
    }
    if (!forward) {
      queue.at = Math.max(0, queue.at - 1);
      return tracks[queue.at];
    }
    if (queue.at + 1 >= tracks.length) {
      // The next pass: no track twice in a row where one pass meets the next.
      const last = tracks[tracks.length - 1];
      queue.seed = nextSeed(queue.seed);
      const order = shuffledTracks(tracks, queue.seed);
      queue.begin = order.length > 1 && order[0] === last ? 1 : 0;
      queue.tracks = rotated(order, queue.begin);
      queue.at = -1;
    }
    queue.at += 1;
    return queue.tracks[queue.at];
  }

  // A folder as the breadcrumb names it: this page's trail below the top, then the folders down.
  function folderPath(dir) {
    const trail = Array.from(document.querySelectorAll('.crumbs li'), (crumb) => crumb.textContent).slice(1);
    return trail.concat(dir.names).join(' / ');
  }

  function folderLink(dir) {
    const link = document.createElement('a');
    link.href = dir.page;
    link.textContent = folderPath(dir);
    return link;
  }

  // Search across folders: the filter's scope (this folder, everything below, or the whole
  // library, which is the top page's everything below) and what it finds in the library, drawn a
  // page of rows at a time as they come into sight.
  const FOUND_PAGE = 100;

  const playTime = (seconds) => {
    if (seconds === null) return '';
    const whole = Math.max(0, Math.floor(seconds));
    const [h, m, s] = [Math.floor(whole / 3600), Math.floor(whole / 60) % 60, whole % 60];
    const two = (n) => String(n).padStart(2, '0');
    return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${m}:${two(s)}`;
  };

  // What the filter looks in, as on a row: the file's name, its title, artist and album.
  function librarySearch(track) {
    if (track.search === undefined) {
      let name = track.href.slice(track.href.lastIndexOf('/') + 1);
      try {
        name = decodeURIComponent(name);
      } catch {
        name = '';
      }
      track.search = fold([name, track.text, track.artist, track.album].join('\n'));
    }
    return track.search;
  }

  function readFound(view) {
    view.scope = 'here';
    view.found = null;
    const section = document.getElementById('found');
    const scope = document.getElementById('scope');
    if (!section || !scope) return;
    const body = document.getElementById('found-rows');
    const more = document.getElementById('more');
    view.found = { section, scope, table: body.parentElement, body, more, tracks: null, drawn: [], playing: null };
  }

  function drawFoundRow(found, track, index) {
    const row = document.createElement('tr');
    row.setAttribute('aria-rowindex', String(index + 2));
    const cell = (tag, key) => {
      const element = document.createElement(tag);
      element.className = `c-${key}`;
      row.append(element);
      return element;
    };
    const button = document.createElement('button');
    button.type = 'button';
    button.setAttribute('aria-label', 'Play');
    cell('td', 'play').append(button);
    const name = cell('th', 'name');
    name.scope = 'row';
    const link = document.createElement('a');
    link.href = track.address;
    link.textContent = track.text;
    name.append(link);
    cell('td', 'artist').textContent = track.artist;
    cell('td', 'album').textContent = track.album;
    cell('td', 'length').textContent = playTime(track.seconds);
    cell('td', 'folder').append(folderLink(track.dir));
    if (track === found.playing) row.setAttribute('aria-current', 'true');
    track.row = row;
    found.drawn.push(track);
    return row;
  }

  function drawMore(found) {
    const from = found.drawn.length;
    const upto = Math.min(found.tracks.length, from + FOUND_PAGE);
    const rows = [];
    for (let i = from; i < upto; ++i) rows.push(drawFoundRow(found, found.tracks[i], i));
    found.body.append(...rows);
    found.more.hidden = upto >= found.tracks.length;
  }

  // The library's tracks the query finds, or null where the scope is this folder or the query
  // is empty: then everything below plays.
  function showFound(view) {
    const found = view.found;
    if (!found) return;
    const wanted = fold(view.query.trim());
    found.tracks =
      view.scope === 'here' || wanted === ''
        ? null
        : libraryTracks().filter((track) => librarySearch(track).includes(wanted));
    for (const track of found.drawn) track.row = null;
    found.drawn = [];
    found.body.replaceChildren();
    found.section.hidden = found.tracks === null;
    if (found.tracks) {
      found.table.setAttribute('aria-rowcount', String(found.tracks.length + 1));
      drawMore(found);
    }
    if (view.scope !== 'here' && view.count) {
      const own = view.items.filter((item) => item.playable);
      const shown = own.filter((item) => item.shown).length + (found.tracks ?? libraryTracks()).length;
      view.count.textContent = `${shown} of ${own.length + libraryTracks().length} tracks`;
    }
  }

  // "in=here|below|all"; the whole library on the top page is everything below.
  function readScope(view, given) {
    const scope = view.found?.scope;
    const offered = scope ? Array.from(scope.options, (option) => option.value) : ['here'];
    view.scope = given === 'all' && !offered.includes('all') ? 'below' : given;
    if (!offered.includes(view.scope)) view.scope = 'here';
    if (scope) scope.value = view.scope;
  }

  // The whole library is the top page's everything below, with the query.
  function openWholeLibrary(view) {
    const params = new URLSearchParams({ in: 'all' });
    if (view.query !== '') params.set('q', view.query);
    const top = readLibrary()?.top ?? document.querySelector('.crumbs a')?.getAttribute('href');
    if (top) location.assign(`${top}#${params}`);
  }

  function startFound(view) {
    const found = view.found;
    if (!found) return;
    found.scope.addEventListener('change', () => {
      if (found.scope.value === 'all') {
        openWholeLibrary(view);
        return;
      }
      view.scope = found.scope.value;
      showFilter(view);
      showFound(view);
      writeFragment(view, false);
    });
    found.more.addEventListener('click', () => drawMore(found));
    if (typeof IntersectionObserver === 'function') {
      const seen = new IntersectionObserver((entries) => {
        if (entries.some((entry) => entry.isIntersecting) && !found.more.hidden) drawMore(found);
      });
      seen.observe(found.more);
    }
  }

  // Player.
  function describe(player, track) {
    const { title, artist, album } = trackTexts(track);
    player.now.textContent = artist ? `${artist} – ${title}` : title;
    if (isLibraryTrack(track)) player.now.append(' · ', folderLink(track.dir));
    if (!('mediaSession' in navigator) || typeof MediaMetadata !== 'function') return;
    // A page opened from disk has no address a system's player may fetch the cover from.
    const cover = player.cover;
    const artwork = cover && location.protocol !== 'file:' ? [{ src: cover.src }] : [];
    navigator.mediaSession.metadata = new MediaMetadata({ title, artist, album, artwork });
  }

  function play(player, track) {
    clearTimeout(player.stepOn);
    player.current?.row?.removeAttribute('aria-current');
    player.current = track;
    if (!track) {
      player.audio.pause();
      player.now.textContent = '';
      return;
    }
    track.row?.setAttribute('aria-current', 'true');
    if (player.view.found) player.view.found.playing = track;
    player.audio.src = trackAddress(track);
    describe(player, track);
    resume(player.audio);
  }

  function step(player, forward) {
    return play(player, queueStep(player, forward));
  }

  // Plays the scope's first track, or `first`, in a new queue shuffled as the Shuffle button says.
  function playQueue(player, scope, first = null) {
    const queue = makeQueue(player.view, scope, shuffled(player) ? randomSeed() : null, first);
    player.queue = queue;
    queue.at = queue.seed === null && first ? queue.tracks.indexOf(first) : 0;
    return play(player, queue.tracks[queue.at] ?? null);
  }

  const playAll = (player) => playQueue(player, 'here');

  // Shuffle turned on or off while a queue plays: the same tracks, from the one playing on.
  function reshuffle(player) {
    const { scope } = player.queue;
    player.queue = makeQueue(player.view, scope, shuffled(player) ? randomSeed() : null, player.current);
    if (player.queue.seed !== null && player.current) player.queue.at = 0;
  }

  function playOrPause(player) {
    if (!player.current) return playAll(player);
    if (player.audio.paused) return resume(player.audio);
    return player.audio.pause();
  }

  // A row whose file the browser cannot play (gone since the page was written, or not audio it
  // knows) says so in words, and the queue goes on without it; a whole pass of such rows stops.
  function markUnplayable(track, unplayable) {
    if (!track.row) return;
    const name = cellOf(track.row, 'name');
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
    if (player.failures >= refreshQueue(player).tracks.length) {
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
      current: null, // the track playing
      queue: null,
      failures: 0,
      stepOn: 0,
    };
    player.queue = makeQueue(view, 'here', null);
    view.found?.body.addEventListener('click', (event) => {
      const button = event.target.closest('button');
      const track = button && view.found.drawn.find((drawn) => drawn.row === button.closest('tr'));
      if (!track) return;
      if (track === player.current && !audio.error) playOrPause(player);
      else playQueue(player, 'below', track);
    });
    view.table.addEventListener('click', (event) => {
      const button = event.target.closest('button');
      const item = button && view.itemOf.get(button.closest('tr'));
      if (!item) return;
      if (item === player.current && !audio.error) playOrPause(player);
      else playQueue(player, refreshQueue(player).tracks.includes(item) ? player.queue.scope : 'here', item);
    });
    document.getElementById('play-all').addEventListener('click', () => playAll(player));
    document.getElementById('play-below')?.addEventListener('click', () => playQueue(player, 'below'));
    document.getElementById('shuffle-below')?.addEventListener('click', () => {
      player.shuffle.setAttribute('aria-pressed', 'true');
      playQueue(player, 'below');
    });
    document.getElementById('previous').addEventListener('click', () => step(player, false));
    document.getElementById('next').addEventListener('click', () => step(player, true));
    player.shuffle.addEventListener('click', () => {
      player.shuffle.setAttribute('aria-pressed', String(!shuffled(player)));
      reshuffle(player);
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
    readFound(view);
    makeGroups(view);
    startSorting(view);
    startFilter(view);
    startFound(view);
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
