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

  // Icon: Firefox, told that a page it keeps for Back is hidden, forgets the page's own icon, and
  // on the way back asks the server's root for /favicon.ico, outside the tree. It is told by the
  // event going on past the window; the page's own listeners still hear it.
  window.addEventListener('pagehide', (event) => {
    if (event.persisted) event.stopPropagation();
  });

  // The table model, which sorting, the filter and the player work on, whichever way the page
  // carries its rows:
  //   view.items   every file row in the order written; an item is { index, playable, text,
  //                shown, row }: text holds the texts its cells show by column key, read as
  //                they are asked for (textOf), shown whether it passes the filter, row its <tr>,
  //                or null while a page that draws its rows has it out of sight;
  //   view.order   the items in the order the table shows them (sortedItems);
  //   view.query   the filter's text, view.sort { key, descending } or null.
  // textOf(item, key) is the text of a cell, valueOf(item, key) what its column sorts by,
  // hrefOf(item) the file's address as the page writes it and addressOf(item) resolved.
  // Most pages carry their rows as the table's own markup. A page of many rows carries them as
  // data too (#rows-data): once this script has started, a one-line script before the rows turns
  // them into one unparsed text (#written-rows), and this one draws only the rows in view.
  const cellOf = (row, key) => row.querySelector(`.c-${key}`);
  const linkOf = (row) => cellOf(row, 'name').firstElementChild;

  // Case and accents aside: "beyonce" finds "Beyoncé". Each run of other than ASCII is decomposed
  // once and kept, as a library's texts repeat the same few letters a hundred thousand times.
  const bareRuns = new Map();
  const bare = (run) => {
    let plain = bareRuns.get(run);
    if (plain === undefined) {
      plain = run.normalize('NFD').replace(/\p{M}+/gu, '');
      if (bareRuns.size < 65536) bareRuns.set(run, plain);
    }
    return plain;
  };
  const fold = (text) => text.replace(/[^\0-\x7f]+/g, bare).toLowerCase();

  // What each sortable column sorts by, read from the cell; null sorts last both ways.
  const number = (text) => (text === '' ? null : Number(text));
  const secondsOf = (text) =>
    text === '' ? null : text.split(':').reduce((total, part) => total * 60 + Number(part), 0);
  const readers = {
    n: (cell) => number(cell.textContent),
    length: (cell) => secondsOf(cell.textContent),
    bitrate: (cell) => number(cell.textContent.split(' ')[0]),
    size: (cell) => number(cell.title.split(' ')[0].replaceAll(',', '')),
    modified: (cell) => {
      const time = cell.firstElementChild;
      return time ? Date.parse(time.dateTime) : null;
    },
  };
  const textReader = (cell) => (cell.textContent === '' ? null : cell.textContent);
  const numberColumns = new Set();

  // The rows of the table's markup.
  const cellRows = {
    text: (item, key) => (key === 'name' ? linkOf(item.row) : cellOf(item.row, key)).textContent,
    value: (item, key) => {
      const read = readers[key] ?? (numberColumns.has(key) ? (cell) => number(cell.textContent) : textReader);
      return read(cellOf(item.row, key));
    },
    href: (item) => linkOf(item.row).getAttribute('href'),
  };

  // Times as the visitor's clock shows them.
  const two = (n) => String(n).padStart(2, '0');
  const localTime = (when) =>
    `${when.getFullYear()}-${two(when.getMonth() + 1)}-${two(when.getDate())} ` +
    `${two(when.getHours())}:${two(when.getMinutes())}`;
  // A length as the Length cells show it; none for an unknown one.
  const playTime = (seconds) => {
    if (seconds === null) return '';
    const whole = Math.max(0, Math.floor(seconds));
    const [h, m, s] = [Math.floor(whole / 3600), Math.floor(whole / 60) % 60, whole % 60];
    return h > 0 ? `${h}:${two(m)}:${two(s)}` : `${m}:${two(s)}`;
  };
  const withCommas = (n) => String(n).replace(/\B(?=(\d{3})+$)/g, ',');

  // The rows of the rows' data: each an array of the values its "keys" name.
  const dataRows = {
    text: (item, key) => {
      const at = item.at;
      switch (key) {
        case 'n':
          return String(item.index + 1);
        case 'length':
          return playTime(at.seconds);
        case 'bitrate':
          return at.kbps === null ? '' : `${at.kbps} kbit/s`;
        case 'modified':
          return at.modified === null ? '' : localTime(new Date(at.modified * 1000));
        default:
          return at[key] ?? '';
      }
    },
    value: (item, key) => {
      const at = item.at;
      switch (key) {
        case 'n':
          return item.index + 1;
        case 'length':
          return at.seconds;
        case 'bitrate':
          return at.kbps;
        case 'size':
          return at.bytes;
        case 'modified':
          return at.modified === null ? null : at.modified * 1000;
        default:
          return at[key] === '' ? null : (at[key] ?? null);
      }
    },
    href: (item) => item.at.href,
  };

  const textOf = (item, key) => (item.text[key] ??= item.from.text(item, key));
  const hrefOf = (item) => item.from.href(item);
  const addressOf = (item) => new URL(hrefOf(item), document.baseURI).href;
  const nameText = (item) => textOf(item, 'name');
  const cellText = textOf;

  // What the filter looks in, read when first asked: the name, artist, title and album.
  const searchOf = (item) =>
    (item.search ??= fold(['name', 'artist', 'title', 'album'].map((key) => textOf(item, key)).join('\n')));

  // Sorting needs this script, so its buttons are made here, out of the headings' text; each
  // header names its column's key and kind.
  function sortColumns(table) {
    const columns = new Map();
    for (const header of table.tHead.rows[0].cells) {
      const kind = header.dataset.kind;
      if (kind === 'play') continue;
      const key = header.className.slice('c-'.length);
      if (kind === 'number') numberColumns.add(key);
      const button = document.createElement('button');
      button.type = 'button';
      button.append(...header.childNodes);
      header.append(button);
      columns.set(key, { key, header, button, ranks: null });
    }
    return columns;
  }

  // The data as written, each row checked: a row that is not as the keys say stops the drawing,
  // and the written rows come back.
  function readData(block) {
    const data = JSON.parse(block.textContent);
    const keys = data.keys;
    const strings = ['href', 'name', 'artist', 'title', 'album', 'year', 'genre', 'size'];
    const numbers = ['seconds', 'kbps', 'bytes', 'modified'];
    const at = Object.fromEntries(keys.map((key, i) => [key, i]));
    return data.rows.map((values) => {
      const row = {};
      for (const key of strings) row[key] = values[at[key]];
      for (const key of numbers) row[key] = values[at[key]];
      row.play = values[at.play] === 1;
      if (!strings.every((key) => typeof row[key] === 'string')) throw new TypeError('a row of the data');
      if (!numbers.every((key) => row[key] === null || Number.isInteger(row[key]))) {
        throw new TypeError('a row of the data');
      }
      return row;
    });
  }

  function readTable() {
    const table = document.getElementById('files');
    const dirs = document.getElementById('dirs');
    const written = document.getElementById('written-rows');
    const block = document.getElementById('rows-data');
    const drawn = written !== null && block !== null;
    // Read before anything changes, so that spoilt data leaves the page as written.
    const data = drawn ? readData(block) : null;
    const columns = sortColumns(table);
    let body;
    let items;
    if (drawn) {
      body = document.createElement('tbody');
      body.id = 'rows';
      table.append(body);
      items = data.map((at, index) => ({
        index,
        at,
        from: dataRows,
        playable: at.play,
        text: {},
        shown: true,
        row: null,
      }));
    } else {
      body = document.getElementById('rows');
      items = Array.from(body.rows, (row, index) => ({
        index,
        from: cellRows,
        playable: cellOf(row, 'play').firstElementChild !== null,
        text: {},
        shown: true,
        row,
      }));
    }
    const dirRows = dirs
      ? Array.from(dirs.rows, (row) => ({ row, search: fold(linkOf(row).textContent), shown: true }))
      : [];
    return {
      table,
      body,
      drawn,
      items,
      itemOf: new Map(drawn ? [] : items.map((item) => [item.row, item])),
      dirRows,
      columns,
      order: items, // the items in the order shown
      list: items, // of those, the ones the filter lets through, on a page that draws its rows
      sort: null, // { key, descending }
      query: '',
      filter: document.getElementById('filter'),
      count: document.getElementById('count'),
      groups: [body],
      rowHeight: 40,
      current: null, // the item playing
      pending: 0, // the frame a drawing waits for
      applied: null, // the fragment last read or written
      moment: null, // the link's moment last applied
      byHref: null, // the playable items by their addresses as written
      byAddress: null, // the library's tracks by their addresses from this page
      player: null,
    };
  }

  const valueOf = (item, key) => {
    const values = (item.values ??= {});
    if (!(key in values)) values[key] = item.from.value(item, key);
    return values[key];
  };

  // The rows go into bodies of GROUP rows each, the first the page's own: a body out of sight is
  // neither styled nor laid out, and takes the height its shown rows are thought to need, so that
  // a sort or a keystroke costs what the screen shows.
  const GROUP = 64;

  function makeGroups(view) {
    if (view.drawn) return;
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
    if (view.drawn) {
      view.list = view.order.filter((item) => item.shown);
      draw(view);
      return;
    }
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

  // Drawn rows: those in view and a screen's worth either side are the body's rows; its padding
  // stands for the others, every row one line of the same height. Each row says where it is in
  // the whole table, for a screen reader that does not see the others.
  const AROUND = 24;

  function makeRow(view, item) {
    const row = view.pattern.cloneNode(true);
    for (const cell of row.cells) {
      const key = cell.className.slice('c-'.length);
      if (key === 'play') {
        if (!item.playable) cell.firstElementChild.remove();
      } else if (key === 'name') {
        const link = cell.firstElementChild;
        link.href = hrefOf(item);
        link.textContent = textOf(item, 'name');
      } else if (key === 'modified') {
        const text = textOf(item, key);
        if (text === '') cell.firstElementChild.remove();
        else {
          cell.firstElementChild.dateTime = new Date(item.at.modified * 1000).toISOString();
          cell.firstElementChild.textContent = text;
        }
      } else {
        if (key === 'size') cell.title = `${withCommas(item.at.bytes)} ${item.at.bytes === 1 ? 'byte' : 'bytes'}`;
        cell.textContent = textOf(item, key);
      }
    }
    return row;
  }

  // One row of every column, empty, to be copied for each row drawn.
  function rowPattern(table) {
    const row = document.createElement('tr');
    for (const header of table.tHead.rows[0].cells) {
      const key = header.className.slice('c-'.length);
      const cell = document.createElement(key === 'name' ? 'th' : 'td');
      cell.className = `c-${key}`;
      if (key === 'name') {
        cell.scope = 'row';
        cell.append(document.createElement('a'));
      } else if (key === 'play') {
        const button = document.createElement('button');
        button.type = 'button';
        button.setAttribute('aria-label', 'Play');
        cell.append(button);
      } else if (key === 'modified') {
        cell.append(document.createElement('time'));
      }
      row.append(cell);
    }
    return row;
  }

  function rowOf(view, item) {
    if (!item.row) {
      item.row = makeRow(view, item);
      view.itemOf.set(item.row, item);
      showState(view, item);
    }
    return item.row;
  }

  function draw(view) {
    const { list, body } = view;
    const height = view.rowHeight;
    const top = body.getBoundingClientRect().top;
    const count = Math.ceil(window.innerHeight / height) + 2 * AROUND;
    // Scrolled past the rows a filter leaves, the last of them, until the page is as short.
    const first = Math.max(0, Math.min(list.length - count, Math.floor(-top / height) - AROUND));
    const last = Math.min(list.length, first + count);
    const wanted = list.slice(first, last);
    const keep = new Set(wanted);
    for (const row of Array.from(body.rows)) {
      const item = view.itemOf.get(row);
      if (keep.has(item)) continue;
      row.remove();
      view.itemOf.delete(row);
      item.row = null;
    }
    let at = body.firstElementChild;
    for (const item of wanted) {
      const row = rowOf(view, item);
      if (row === at) at = at.nextElementSibling;
      else body.insertBefore(row, at);
    }
    // The heading is row 1, the folders shown come next.
    let before = 1;
    for (const entry of view.dirRows) if (entry.shown) entry.row.setAttribute('aria-rowindex', String(++before));
    wanted.forEach((item, i) => item.row.setAttribute('aria-rowindex', String(before + first + i + 1)));
    view.table.setAttribute('aria-rowcount', String(before + list.length));
    body.style.paddingTop = `${first * height}px`;
    body.style.paddingBottom = `${(list.length - last) * height}px`;
  }

  function startDrawing(view) {
    if (!view.drawn) return;
    view.table.classList.add('drawn');
    view.pattern = rowPattern(view.table);
    view.table.tHead.rows[0].setAttribute('aria-rowindex', '1');
    draw(view);
    // Every row is as high as the first.
    const first = view.body.rows[0];
    const height = first ? first.getBoundingClientRect().height : 0;
    if (height > 0 && height !== view.rowHeight) {
      view.rowHeight = height;
      draw(view);
    }
    const later = () => {
      if (view.pending) return;
      view.pending = requestAnimationFrame(() => {
        view.pending = 0;
        draw(view);
      });
    };
    window.addEventListener('scroll', later, { passive: true });
    window.addEventListener('resize', later);
  }

  // What the player marks on a row, kept with its item, as a drawn row is made again.
  function showState(view, item) {
    const row = item.row;
    if (!row) return;
    if (item === view.current) row.setAttribute('aria-current', 'true');
    else row.removeAttribute('aria-current');
    const name = cellOf(row, 'name');
    const note = name.querySelector('.unplayable');
    if (!item.unplayable) {
      note?.remove();
      return;
    }
    if (note) return;
    const text = document.createElement('span');
    text.className = 'unplayable';
    text.textContent = 'cannot be played';
    name.append(text);
  }

  // Once the rows are drawn, the texts they came from are not needed again: tens of megabytes on
  // a page of a hundred thousand rows.
  function forgetWritten() {
    const written = document.getElementById('written-rows');
    if (!written) return;
    written.textContent = '';
    document.getElementById('rows-data').textContent = '';
  }

  // A page whose script stops while it starts shows the rows as written, as without the script.
  function restoreWritten() {
    const written = document.getElementById('written-rows');
    if (!written) return;
    const table = document.getElementById('files');
    const range = document.createRange();
    range.selectNodeContents(table);
    for (const body of table.querySelectorAll('#rows')) body.remove();
    table.append(range.createContextualFragment(written.textContent));
    written.remove();
    root.classList.remove('js');
  }

  // Sort: the rows are written in their names' order, numbers as numbers and case and accents
  // aside, which is the Name column's sort; every other column's ties keep it.
  const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

  // Each value's place among its column's values, found once a column: a sort of many rows
  // compares numbers.
  function ranksOf(items, column) {
    if (column.ranks) return column.ranks;
    const values = items.map((item) => valueOf(item, column.key));
    let rankOf = (value) => value;
    if (!numberColumns.has(column.key) && column.key !== 'modified') {
      const distinct = Array.from(new Set(values.filter((value) => value !== null))).sort(collator.compare);
      // Values the collator holds equal share a place, so that their rows keep the written order.
      const places = new Map();
      distinct.forEach((value, i) => {
        const same = i > 0 && collator.compare(distinct[i - 1], value) === 0;
        places.set(value, same ? places.get(distinct[i - 1]) : i);
      });
      rankOf = (value) => places.get(value);
    }
    column.ranks = values.map((value) => (value === null ? null : rankOf(value)));
    return column.ranks;
  }

  function sortedItems({ items, columns, sort }) {
    if (!sort) return items;
    if (sort.key === 'name') return sort.descending ? items.slice().reverse() : items;
    const ranks = ranksOf(items, columns.get(sort.key));
    const sign = sort.descending ? -1 : 1;
    return items.slice().sort((a, b) => {
      const x = ranks[a.index];
      const y = ranks[b.index];
      if (x === null || y === null) {
        if (x !== y) return x === null ? 1 : -1;
      } else if (x !== y) {
        return sign * (x - y);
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
    for (const item of view.items) {
      const show = wanted === '' || searchOf(item).includes(wanted);
      if (show !== item.shown) {
        if (item.row && !view.drawn) item.row.hidden = !show;
        item.shown = show;
      }
      if (show) shown += 1;
    }
    for (const entry of view.dirRows) {
      const show = wanted === '' || entry.search.includes(wanted);
      entry.row.hidden = !show;
      entry.shown = show;
    }
    if (view.count) view.count.textContent = `${shown} of ${view.items.length} files`;
    if (view.drawn) fillGroups(view);
    else sizeGroups(view);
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
    applyMoment(view);
  }

  function startFragment(view) {
    window.addEventListener('popstate', () => applyFragment(view));
    window.addEventListener('hashchange', () => applyFragment(view));
  }

  function showLocalTimes(table) {
    for (const time of table.querySelectorAll('time')) {
      const when = new Date(time.dateTime);
      if (!Number.isNaN(when.getTime())) time.textContent = localTime(when);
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
      dirs.push({ address, page: address + data.page, names });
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
    view.found = { section, scope, table: body.parentElement, body, more, tracks: null, drawn: [] };
  }

  function drawFoundRow(view, track, index) {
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
    track.row = row;
    showState(view, track);
    view.found.drawn.push(track);
    return row;
  }

  function drawMore(view) {
    const found = view.found;
    const from = found.drawn.length;
    const upto = Math.min(found.tracks.length, from + FOUND_PAGE);
    const rows = [];
    for (let i = from; i < upto; ++i) rows.push(drawFoundRow(view, found.tracks[i], i));
    found.body.append(...rows);
    found.more.hidden = upto >= found.tracks.length;
  }

  // The library's tracks the query finds, or null where the scope is this folder or the query
  // is empty: then everything below plays.
  function showFound(view) {
    const found = view.found;
    if (!found) return;
    if (view.scope === 'all') {
      openWholeLibrary(view, true);
      return;
    }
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
      drawMore(view);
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
  // An address that names it (a link, a bookmark) goes on there, and Back passes it by.
  function openWholeLibrary(view, named) {
    const params = new URLSearchParams({ in: 'all' });
    if (view.query !== '') params.set('q', view.query);
    const top = readLibrary()?.top ?? document.querySelector('.crumbs a')?.getAttribute('href');
    if (!top) return;
    const address = `${top}#${params}`;
    if (!named) location.assign(address);
    // Once this page has loaded: a browser asks the server's root for the icon of a page left
    // before its own was taken.
    else if (document.readyState === 'complete') location.replace(address);
    else window.addEventListener('load', () => location.replace(address), { once: true });
  }

  function startFound(view) {
    const found = view.found;
    if (!found) return;
    found.scope.addEventListener('change', () => {
      if (found.scope.value === 'all') {
        openWholeLibrary(view, false);
        return;
      }
      view.scope = found.scope.value;
      showFilter(view);
      showFound(view);
      writeFragment(view, false);
    });
    found.more.addEventListener('click', () => drawMore(view));
    // Back to this page from the top's: the choice it left for is not this page's.
    window.addEventListener('pageshow', () => {
      found.scope.value = view.scope;
    });
    if (typeof IntersectionObserver === 'function') {
      const seen = new IntersectionObserver((entries) => {
        if (entries.some((entry) => entry.isIntersecting) && !found.more.hidden) drawMore(view);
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
    player.release();
    const before = player.current;
    player.current = track;
    player.view.current = track;
    if (before) showState(player.view, before);
    if (!track) {
      player.audio.pause();
      player.now.textContent = '';
      showOffers(player);
      forget(player);
      return;
    }
    showState(player.view, track);
    load(player, track);
    describe(player, track);
    startAudio(player);
    showOffers(player);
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
    if (player.audio.paused) return startAudio(player);
    return player.audio.pause();
  }

  // A row whose file the browser cannot play (gone since the page was written, or not audio it
  // knows) says so in words, and the queue goes on without it; a whole pass of such rows stops.
  function markUnplayable(view, track, unplayable) {
    track.unplayable = unplayable;
    showState(view, track);
  }

  function failed(player) {
    const item = player.current;
    if (!item) return;
    markUnplayable(player.view, item, true);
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
      spare: null, // the element that loads the next track while this one plays
      tree: null, // { id, top } from the library block
      heard: false, // whether the visitor has played anything since the page opened
      savedAt: 0,
      release: () => {}, // lets the player go from a moment it waits at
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
    player.spare = makeSpare(audio);
    audio.addEventListener('ended', () => step(player, true));
    audio.addEventListener('error', () => failed(player));
    audio.addEventListener('playing', () => {
      player.failures = 0;
      if (player.current) markUnplayable(view, player.current, false);
      prepareNext(player);
      rememberNow(player, true);
    });
    audio.addEventListener('timeupdate', () => rememberNow(player, false));
    audio.addEventListener('pause', () => rememberNow(player, true));
    startMediaSession(player);
    startSharing(player);
    return player;
  }

  // The next track without a wait: while one plays, a second, silent element out of the page loads
  // the next, so that the player's own element finds it in the browser's media cache when it
  // comes. (Playing the second element instead saves a little more, but WebKit stalls a track
  // loaded ahead and played later, and Safari lets only the element the visitor started sound.)
  // Without a track an element loads nothing; with one, it loads it whole.
  function makeSpare(audio) {
    audio.preload = 'auto';
    const spare = document.createElement('audio');
    spare.preload = 'auto';
    spare.muted = true;
    return spare;
  }

  const fullAddress = (track) => new URL(trackAddress(track), location.href).href;

  function load(player, track) {
    player.audio.src = fullAddress(track);
  }

  function startAudio(player) {
    player.heard = true;
    resume(player.audio);
  }

  function upcoming(player) {
    const queue = refreshQueue(player);
    return queue.tracks[queue.at + 1] ?? null;
  }

  function prepareNext(player) {
    const next = upcoming(player);
    if (!next || next === player.current) return;
    const address = fullAddress(next);
    if (player.spare.src !== address) player.spare.src = address;
  }

  // A moment in the form of the Length column: m:ss, or h:mm:ss from an hour on.
  function readClock(text) {
    const parts = /^(?:(\d{1,3}):([0-5]\d)|(\d{1,3}):([0-5]\d):([0-5]\d))$/.exec(text);
    if (!parts) return null;
    if (parts[1] !== undefined) return Number(parts[1]) * 60 + Number(parts[2]);
    return Number(parts[3]) * 3600 + Number(parts[4]) * 60 + Number(parts[5]);
  }

  const lengthOf = (track) => (isLibraryTrack(track) ? track.seconds : track.from.value(track, 'length'));

  function trackLine(track) {
    const { title, artist } = trackTexts(track);
    return artist ? `${artist} – ${title}` : title;
  }

  // A track's address as its own page writes it; a link names a row by it, letter for letter.
  const trackHref = (track) => (isLibraryTrack(track) ? track.href : hrefOf(track));

  function itemByHref(view, href) {
    view.byHref ??= new Map(view.items.filter((item) => item.playable).map((item) => [hrefOf(item), item]));
    return view.byHref.get(href) ?? null;
  }

  // "play=NAME&t=m:ss" in the fragment, read as written: NAME is an address, already encoded,
  // and is compared undecoded. Other keys are the sort's and the filter's, or no one's.
  function momentIn(hash) {
    let named = null;
    let at = null;
    for (const part of hash.slice(1).split('&')) {
      if (part.startsWith('play=')) named = part.slice('play='.length);
      else if (part.startsWith('t=')) at = part.slice('t='.length);
    }
    return named === null ? null : { play: named, at: at === null ? null : readClock(at.replace(/%3a/gi, ':')) };
  }

  const pageAddress = () => location.href.split('#')[0];

  // The link names the track on its own folder's page.
  function linkTo(player) {
    const track = player.current;
    const page = isLibraryTrack(track) ? new URL(track.dir.page, location.href).href : pageAddress();
    return `${page}#play=${trackHref(track)}&t=${playTime(player.audio.currentTime)}`;
  }

  // The offers and the link's controls stand for the track there is now.
  function showOffers(player) {
    player.resumeOffer.hidden = true;
    player.playFrom.hidden = true;
    player.share.hidden = true;
    player.copied.textContent = '';
    player.copyLink.hidden = !player.current;
  }

  function showLink(player, link) {
    player.link.value = link;
    player.share.hidden = false;
    player.link.focus();
    player.link.select();
  }

  // The Clipboard API exists only in a secure context, and may still be refused: the link is then
  // shown, selected, for the visitor to copy.
  function copyLink(player) {
    if (!player.current) return;
    const link = linkTo(player);
    player.share.hidden = true;
    player.copied.textContent = '';
    if (!window.isSecureContext || !navigator.clipboard?.writeText) return showLink(player, link);
    return navigator.clipboard.writeText(link).then(
      () => {
        player.copied.textContent = 'Link copied';
      },
      () => showLink(player, link),
    );
  }

  // The player waits at a moment until the visitor plays or takes the controls. WebKit now and
  // then drops a seek made as the file loads: it is made again while the player waits.
  const HOLD = ['loadedmetadata', 'canplay', 'canplaythrough', 'seeked', 'timeupdate'];

  function holdAt(player, at) {
    const audio = player.audio;
    const hold = () => {
      if (audio.readyState >= 1 && !audio.seeking && Math.abs(audio.currentTime - at) > 0.25) audio.currentTime = at;
    };
    const release = () => {
      for (const type of HOLD) audio.removeEventListener(type, hold);
      for (const type of ['playing', 'pointerdown', 'keydown']) audio.removeEventListener(type, release);
      player.release = () => {};
    };
    player.release();
    player.release = release;
    for (const type of HOLD) audio.addEventListener(type, hold);
    for (const type of ['playing', 'pointerdown', 'keydown']) audio.addEventListener(type, release);
    hold();
  }

  // A track made ready at a moment, to be started by the visitor: browsers start sound only after
  // a gesture. The track need not be one of the queue's (a row the filter hides): the queue then
  // goes on from its start.
  function cue(player, queue, track, at, offer, text, onStart = () => {}) {
    clearTimeout(player.stepOn);
    player.audio.pause();
    const before = player.current;
    player.queue = queue;
    player.current = track;
    player.view.current = track;
    if (before) showState(player.view, before);
    showState(player.view, track);
    load(player, track);
    describe(player, track);
    holdAt(player, at);
    showOffers(player);
    offer.textContent = text;
    offer.hidden = false;
    offer.onclick = () => {
      showOffers(player);
      if (player.current !== track) return;
      onStart();
      startAudio(player);
    };
    scrollToTrack(player.view, track);
  }

  // A row drawn from data is drawn when it comes into sight: the page scrolls to where it stands,
  // as it does to a row of the markup, only if it is out of sight.
  function scrollToTrack(view, track) {
    if (track.row) return track.row.scrollIntoView({ block: 'nearest' });
    const at = view.drawn ? view.list.indexOf(track) : -1;
    if (at === -1) return undefined;
    const top = view.body.getBoundingClientRect().top + at * view.rowHeight;
    if (top >= 0 && top + view.rowHeight <= window.innerHeight) return undefined;
    return window.scrollTo({ top: Math.max(0, window.scrollY + top - window.innerHeight / 2) });
  }

  // A link's moment: the row it names, and the time when it lies within the track.
  function applyMoment(view) {
    const player = view.player;
    const moment = momentIn(location.hash);
    const said = moment && `${moment.play} ${moment.at}`;
    if (!player || !moment || said === view.moment) return false;
    view.moment = said;
    const item = itemByHref(view, moment.play);
    if (!item) return false;
    const length = lengthOf(item);
    const at = moment.at !== null && (length === null || moment.at < length) ? moment.at : 0;
    cue(player, makeQueue(view, 'here', null, item), item, at, player.playFrom, `Play from ${playTime(at)}`);
    return true;
  }

  function startSharing(player) {
    const found = (id) => document.getElementById(id);
    Object.assign(player, {
      resumeOffer: found('resume'),
      playFrom: found('play-from'),
      copyLink: found('copy-link'),
      share: found('share'),
      link: found('link'),
      copied: found('copied'),
    });
    player.copyLink.addEventListener('click', () => copyLink(player));
    player.tree = readTree();
    window.addEventListener('pagehide', () => rememberNow(player, true));
  }

  // Resume: where the player is, kept per tree in the browser's storage: the queue's scope, its
  // order or shuffle, the track and the moment. What is stored is read as untrusted: it names a
  // track, which is used only if it is one of this page's own, and never gives a text.
  const STATE_LIMIT = 65536;

  // The tree's id and top, from the head of the library block as the program writes it: on a
  // top page the block holds every track of the tree, and is read whole only when the library is
  // wanted. A block written otherwise is read whole.
  function readTree() {
    const block = document.getElementById('library');
    const text = block?.firstChild;
    if (!text || text.nodeType !== Node.TEXT_NODE) return null;
    const head = /^\{"v":1,"tree":"([0-9a-f]{16})","top":"([^"\\]*)"/.exec(text.substringData(0, 4096));
    try {
      const data = head ? { tree: head[1], top: head[2] } : JSON.parse(block.textContent);
      if (typeof data.tree !== 'string' || !/^[0-9a-f]{16}$/.test(data.tree)) return null;
      if (typeof data.top !== 'string') return null;
      return { id: data.tree, top: new URL('.', new URL(data.top, location.href)).href };
    } catch {
      return null;
    }
  }

  const stateKey = (tree) => `mp3tohtml-resume-${tree.id}`;

  // A track's address from the tree's top directory, the same from every page of the tree.
  function treePath(tree, track) {
    const address = fullAddress(track);
    return address.startsWith(tree.top) ? address.slice(tree.top.length) : null;
  }

  // The stored track as one of this page's: a row, or a track of the library below.
  function trackAtPath(view, tree, path) {
    const wanted = new URL(path, tree.top);
    if (wanted.href !== tree.top + path) return null;
    const here = pageAddress().replace(/[^/]*$/, '');
    // As this page writes its addresses: from its directory, or from the server's root.
    const written = [wanted.pathname + wanted.search];
    if (wanted.href.startsWith(here)) written.unshift(wanted.href.slice(here.length));
    const own = written.map((address) => itemByHref(view, address)).find(Boolean);
    if (own) return own;
    // The library is read only for a track that is not a row here: on a top page it is large.
    view.byAddress ??= new Map(libraryTracks().map((track) => [track.address, track]));
    return written.map((address) => view.byAddress.get(address)).find(Boolean) ?? null;
  }

  function remember(player) {
    const { tree, current, audio, queue } = player;
    if (!tree || !current || !player.heard) return;
    const track = treePath(tree, current);
    if (track === null) return;
    const { sort } = player.view;
    const state = {
      v: 1,
      tree: tree.id,
      track,
      at: Math.floor(audio.currentTime * 10) / 10,
      scope: queue.scope,
      seed: queue.seed,
      begin: queue.begin,
      sort: sort ? `${sort.key}-${sort.descending ? 'desc' : 'asc'}` : null,
    };
    try {
      localStorage.setItem(stateKey(tree), JSON.stringify(state));
    } catch {
      // storage full, or not this page's to use: the place is not kept
    }
    player.savedAt = performance.now();
  }

  // Every few seconds while playing, and at once when it pauses or the page goes.
  function rememberNow(player, now) {
    if (!player.current) return;
    if (now || performance.now() - player.savedAt > 4000) remember(player);
  }

  function forget(player) {
    if (!player.tree) return;
    try {
      localStorage.removeItem(stateKey(player.tree));
    } catch {
      // storage not this page's to use
    }
  }

  const isCount = (value) => Number.isInteger(value) && value >= 0 && value < 2 ** 32;

  function storedState(tree) {
    let text = null;
    try {
      text = localStorage.getItem(stateKey(tree));
    } catch {
      return null;
    }
    if (text === null) return null;
    let state = null;
    try {
      state = text.length <= STATE_LIMIT ? JSON.parse(text) : null;
    } catch {
      state = null;
    }
    const valid =
      state !== null &&
      typeof state === 'object' &&
      state.v === 1 &&
      state.tree === tree.id &&
      typeof state.track === 'string' &&
      Number.isFinite(state.at) &&
      state.at >= 0 &&
      (state.scope === 'here' || state.scope === 'below') &&
      (state.seed === null || isCount(state.seed)) &&
      isCount(state.begin) &&
      (state.sort === null || typeof state.sort === 'string');
    if (valid) return state;
    // Not ours to read: it goes, and the next place kept takes its key.
    try {
      localStorage.removeItem(stateKey(tree));
    } catch {
      // left as it is
    }
    return null;
  }

  // The stored queue made again from this page's tracks: the same scope, order or shuffle, as far
  // as this page reaches; a track of the library is below.
  function resumedQueue(view, state, track) {
    const scope = isLibraryTrack(track) ? 'below' : state.scope;
    if (state.seed === null) return makeQueue(view, scope, null, track);
    const order = shuffledTracks(scopeTracks(view, scope), state.seed);
    const begin = state.begin < order.length ? state.begin : 0;
    const tracks = rotated(order, begin);
    const at = tracks.indexOf(track);
    if (at !== -1) return { scope, seed: state.seed, begin, tracks, at };
    const queue = makeQueue(view, scope, state.seed, track);
    queue.at = 0;
    return queue;
  }

  function offerResume(view) {
    const player = view.player;
    if (!player.tree) return;
    const state = storedState(player.tree);
    const track = state && trackAtPath(view, player.tree, state.track);
    if (!track) return;
    const length = lengthOf(track);
    if (length !== null && state.at >= length) return;
    const of = length === null ? '' : ` of ${playTime(length)}`;
    const text = `Resume: ${trackLine(track)}, ${playTime(state.at)}${of}`;
    // The table's order and the shuffle come back with the visitor's click, not before.
    const shown = makeQueue(view, isLibraryTrack(track) ? 'below' : 'here', null, track);
    cue(player, shown, track, state.at, player.resumeOffer, text, () => {
      const given = /^([a-z]+)-(asc|desc)$/.exec(state.sort ?? '');
      if (given && view.columns.has(given[1])) {
        view.sort = { key: given[1], descending: given[2] === 'desc' };
        showSort(view);
        writeFragment(view, false);
      }
      player.shuffle.setAttribute('aria-pressed', String(state.seed !== null));
      player.queue = resumedQueue(view, state, track);
    });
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
      const seconds = valueOf(item, 'length');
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
    try {
      startView();
    } catch (error) {
      restoreWritten();
      throw error;
    }
  }

  function startView() {
    const view = readTable();
    readFound(view);
    makeGroups(view);
    startDrawing(view);
    startSorting(view);
    startFilter(view);
    startFound(view);
    startFragment(view);
    showLocalTimes(view.table);
    const player = startPlayer(view);
    startDownload(view);
    document.addEventListener('keydown', (event) => onKey(event, view.filter, player));
    startTheme();
    view.player = player;
    applyFragment(view);
    if (player && !player.current) offerResume(view);
    forgetWritten();
    root.dataset.ready = 'true';
  }

  // Tells the page that this script runs here and can draw the rows (see #written-rows).
  root.dataset.draws = 'rows';
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})();
