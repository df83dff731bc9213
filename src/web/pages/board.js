// The big-screen board in the waiting area: one screen that never scrolls,
// read from across the room. While karts run it shows the session's
// standings, the last lap as it happens and the day's best laps; when
// nothing runs it turns through the results, the best laps, the records and
// the phone pages' address. The live socket (app.js) says when something
// changed; the board then asks the station for the whole of it again
// (/api/board), so it always shows what the station knows.
'use strict';

const BoardRefreshMs = 10000; // a quiet track ends its session without a message
const StandingsPageMs = 8000; // more karts than rows: the rest in turn
const LastLapFlashMs = 4000;
// A busy track brings laps many times a second; the standings of a TV need
// no more than this, and the station's web thread serves the phones too.
// The last lap shows at once from the socket all the same.
const MinAskGapMs = 1000;
// Row heights tried, tallest first, as % of the screen's height: the most
// karts on one page, never smaller than what reads at 5 m.
const RowSizes = [7.2, 6.4, 5.6, 5.0];

function boardPage() {
  const params = new URLSearchParams(location.search);
  const everyS = Math.min(Math.max(Number(params.get('every')) || 10, 3), 120);
  let board = null;
  let fetchedAt = 0;
  let records = [];
  let lastLap = null; // the newest lap: from the socket as it happens, else the station's
  let lastLapAt = 0;
  let busy = false; // a question is out
  let again = false; // ... and something changed since it left
  let waiting = false; // the next question waits for MinAskGapMs
  let askedAt = 0;
  let tickCount = 0;
  let rotateIndex = -1;
  let rotateAt = 0;

  async function refresh() {
    if (busy) { again = true; return; }
    if (waiting) return; // the question already due will see this change too
    const wait = askedAt + MinAskGapMs - Date.now();
    if (wait > 0) {
      waiting = true;
      setTimeout(() => { waiting = false; refresh(); }, wait);
      return;
    }
    busy = true;
    askedAt = Date.now();
    try {
      board = await getJson('/api/board');
      fetchedAt = Date.now();
      if (!lastLap || (board.lastLap && board.lastLap.idx >= lastLap.idx) || !board.session.running)
        lastLap = board.lastLap;
      render();
    } catch (e) {
      // The station is away: the status says so, the board keeps what it had.
    }
    busy = false;
    if (again) { again = false; refresh(); }
  }

  // Kart number where the track names karts; a driver without a name is
  // known by his kart alone.
  function whoCells(r) {
    const kart = cell('kart');
    if (r.kart) kart.appendChild(el('span', 'kart-no', r.kart));
    const anonymous = r.kart && r.name === String(r.transponder);
    return [kart, cell('name', anonymous ? '' : r.name)];
  }

  function standingRow(r) {
    const tr = el('tr');
    tr.dataset.transponder = r.transponder;
    if (lastLap && lastLap.transponder === r.transponder && Date.now() - lastLapAt < LastLapFlashMs)
      tr.classList.add('just');
    if (r.position === 1) tr.classList.add('leader');
    tr.append(cell('num pos', r.position), ...whoCells(r), cell('num best', r.best || ''),
              cell('num last' + (r.lastCut ? ' cut' : ''), r.lastCut ? 'cut' : (r.last || '')),
              cell('num gap', r.gap || ''), cell('num laps', r.laps));
    return tr;
  }

  // Rows as big as the screen allows; pages in turn when even the smallest
  // leave karts out.
  function fillTable(table, rows, note, pageTick) {
    const body = table.tBodies[0];
    table.classList.toggle('no-kart', !rows.some((r) => r.kart));
    const noteHeight = note.offsetHeight || window.innerHeight * 0.04;
    const space = table.parentElement.getBoundingClientRect().bottom - table.getBoundingClientRect().top
      - table.tHead.offsetHeight - noteHeight;
    const fits = (vh) => Math.max(1, Math.floor(space / (window.innerHeight * vh / 100)));
    const size = RowSizes.find((vh) => rows.length <= fits(vh)) || RowSizes[RowSizes.length - 1];
    table.style.setProperty('--row', size + 'vh');
    const perPage = fits(size);
    const pages = Math.max(1, Math.ceil(rows.length / perPage));
    const page = pageTick % pages;
    body.replaceChildren(...rows.slice(page * perPage, (page + 1) * perPage).map(standingRow));
    note.textContent = pages > 1
      ? `${page * perPage + 1}–${Math.min(rows.length, (page + 1) * perPage)} of ${rows.length}` : '';
  }

  function lapWho(lap) {
    if (lap.kart && lap.name === String(lap.transponder)) return 'Kart ' + lap.kart;
    return lap.kart ? `${lap.kart} · ${lap.name}` : lap.name;
  }

  function showLastLap() {
    const box = document.getElementById('last-lap');
    box.hidden = !lastLap;
    if (!lastLap) return;
    const fastest = board && board.dayBest.length ? board.dayBest[0] : null;
    const record = !lastLap.cut && fastest && lastLap.timeMs <= fastest.timeMs;
    box.classList.toggle('record', !!record);
    box.classList.toggle('pb', !record && lastLap.best && !lastLap.cut);
    box.classList.toggle('cut', !!lastLap.cut);
    box.classList.toggle('just', Date.now() - lastLapAt < LastLapFlashMs);
    box.querySelector('.who').textContent = lapWho(lastLap);
    box.querySelector('.lap-time').textContent = lastLap.cut ? 'cut' : lastLap.time;
    let note = 'Lap ' + lastLap.lap;
    if (record) note += ' · Best of the day';
    else if (lastLap.best && !lastLap.cut) note += ' · Personal best';
    box.querySelector('.lap-note').textContent = note;
  }

  function bestItem(b) {
    const li = el('li');
    li.append(el('span', 'pos', b.position), el('span', 'name', lapWho(b)), el('span', 'time', b.time));
    return li;
  }

  // As many of the list as the box holds.
  function fillList(list, items, make) {
    list.replaceChildren(...items.map(make));
    while (list.lastChild && (list.scrollHeight > list.clientHeight + 1 || list.scrollWidth > list.clientWidth + 1))
      list.lastChild.remove();
  }

  function rotationPages() {
    const out = [];
    if (board && board.standings.length) out.push('results');
    if (board && board.dayBest.length) out.push('best');
    if (records.length) out.push('records');
    out.push('phone');
    return out;
  }

  function showRotation() {
    const pages = rotationPages();
    if (Date.now() >= rotateAt) {
      rotateIndex = (rotateIndex + 1) % pages.length;
      rotateAt = Date.now() + everyS * 1000;
    }
    const name = pages[rotateIndex % pages.length];
    document.body.dataset.rotate = name;
    for (const s of document.querySelectorAll('[data-rotate]')) s.hidden = s.dataset.rotate !== name;
    if (name === 'results') {
      document.getElementById('results-title').textContent = 'Results · ' + board.session.title;
      fillTable(document.getElementById('results'), board.standings, document.getElementById('results-page'),
                Math.floor(tickCount * 1000 / StandingsPageMs));
    } else if (name === 'best') {
      fillList(document.getElementById('best-list'), board.dayBest, bestItem);
    } else if (name === 'records') {
      fillList(document.getElementById('records-list'), records, (r) => {
        const li = el('li');
        li.append(el('span', 'cat', r.category || '—'), el('span', 'name', r.name), el('span', 'time', r.time));
        return li;
      });
    } else {
      document.getElementById('phone-address').textContent = location.host;
    }
  }

  function showClocks() {
    const now = new Date();
    document.getElementById('time').textContent =
      String(now.getHours()).padStart(2, '0') + ':' + String(now.getMinutes()).padStart(2, '0');
    const raceBox = document.getElementById('race-clock');
    if (board && board.race && board.session.running) {
      const shown = raceClock(board.race, fetchedAt);
      raceBox.textContent = shown.left ? `${shown.clock} · ${shown.left}` : shown.clock;
    } else if (board && board.session.startsInMs !== undefined) {
      raceBox.textContent = 'Starts in ' + clock(board.session.startsInMs - (Date.now() - fetchedAt)).slice(3);
    } else {
      raceBox.textContent = '';
    }
  }

  function render() {
    showClocks();
    if (!board) return;
    const running = board.session.running;
    document.body.dataset.view = running ? 'live' : 'rotation';
    document.body.dataset.session = board.session.kind;
    document.getElementById('title').textContent = board.session.title;
    if (running) {
      fillTable(document.getElementById('standings'), board.standings, document.getElementById('standings-page'),
                Math.floor(tickCount * 1000 / StandingsPageMs));
      showLastLap();
      fillList(document.getElementById('day-best'), board.dayBest, bestItem);
    } else {
      showRotation();
    }
  }

  connectLive({
    snapshot(m) { records = m.records; refresh(); },
    lap(m) {
      if (m.lap.kind !== 'lap') return;
      lastLap = m.lap;
      lastLapAt = Date.now();
      if (board && board.session.running) showLastLap();
      refresh();
    },
    records(m) { records = m.records; refresh(); },
    race: refresh,
    session: refresh,
  });
  setInterval(() => { ++tickCount; render(); }, 1000);
  setInterval(refresh, BoardRefreshMs);
  window.addEventListener('resize', render);
  render();
}

boardPage();
