// Live timing pages. Every text from the station goes into the page with
// textContent, never as HTML: a driver's name is only ever shown.
'use strict';

const MaxLiveRows = 50;
const SilenceMs = 25000; // the station says something every 10 s

function el(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined && text !== null) e.textContent = String(text);
  return e;
}

function cell(className, text) { return el('td', className, text); }

// A driver's cell: the kart's number first where a kart carried the
// transponder, the category below.
function nameCell(row) {
  const name = cell('name');
  if (row.kart) name.appendChild(el('span', 'kart', row.kart));
  name.appendChild(document.createTextNode(row.name));
  if (row.category) name.appendChild(el('span', 'cat', row.category));
  return name;
}

async function getJson(url) {
  const r = await fetch(url, { cache: 'no-store' });
  const body = await r.json();
  if (!r.ok) throw new Error(body.error || r.statusText);
  return body;
}

// --- follow my kart: one transponder or name, kept on the phone ---

const follow = {
  get() {
    try { return JSON.parse(localStorage.getItem('kestrino.follow')) || null; } catch (e) { return null; }
  },
  set(who) {
    if (who) localStorage.setItem('kestrino.follow', JSON.stringify(who));
    else localStorage.removeItem('kestrino.follow');
  },
  // True when a row of this transponder and name is the followed kart.
  is(transponder, name) {
    const f = this.get();
    if (!f) return false;
    if (f.transponder) return f.transponder === transponder;
    return !!f.name && typeof name === 'string' && name.toLowerCase().startsWith(f.name.toLowerCase());
  },
};

// "12" is a transponder, anything else a driver's last name.
function parseWho(text) {
  const t = (text || '').trim();
  if (!t) return null;
  return /^\d{1,8}$/.test(t) ? { transponder: Number(t) } : { name: t };
}

function whoQuery(who) {
  return who.transponder ? 'transp=' + who.transponder : 'name=' + encodeURIComponent(who.name);
}

function setupFollowForm(onChange) {
  const form = document.getElementById('follow');
  if (!form) return;
  const input = form.elements.who;
  const f = follow.get();
  if (f) input.value = f.transponder || f.name;
  form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    follow.set(parseWho(input.value));
    onChange();
  });
}

// --- the current session of the day's schedule, on every page ---

const SessionKinds = { practice: 'Practice', qualifying: 'Qualifying', race: 'Race' };
const SessionStates = {
  pending: 'next', waiting: 'starts in', running: 'running', ending: 'chequered flag', done: 'done', skipped: 'skipped',
};

function clockText(ms) {
  const s = Math.max(0, Math.round(ms / 1000));
  const two = (n) => String(n).padStart(2, '0');
  return (s >= 3600 ? Math.floor(s / 3600) + ':' : '') + two(Math.floor(s / 60) % 60) + ':' + two(s % 60);
}

// The line under the status: name, kind, state and what is left. Its clock
// runs on the phone from what the station last said.
function sessionBanner() {
  const box = document.getElementById('session');
  let session = null;
  let heardAt = 0;
  function paint() {
    if (!box) return;
    box.hidden = !session;
    if (!session) return;
    const since = Date.now() - heardAt;
    const moving = session.state === 'running' || session.state === 'ending';
    const parts = [session.name, SessionKinds[session.kind] || session.kind];
    let state = SessionStates[session.state] || session.state;
    if (session.state === 'waiting' && session.pauseLeftMs !== null) state += ' ' + clockText(session.pauseLeftMs - since);
    parts.push(state);
    if (moving && session.remainingMs !== null) parts.push(clockText(session.remainingMs - since) + ' left');
    if (moving && session.laps > 0) parts.push('lap ' + session.leaderLaps + ' of ' + session.laps);
    if (session.state === 'pending' || session.state === 'waiting') {
      if (session.minutes > 0) parts.push(session.minutes + ' min');
      if (session.laps > 0) parts.push(session.laps + ' laps');
    }
    if (session.next) parts.push('then ' + session.next);
    box.textContent = parts.join(' · ');
    box.dataset.state = session.state;
  }
  setInterval(paint, 1000);
  return (s) => { session = s || null; heardAt = Date.now(); paint(); };
}

// --- the live socket: numbered messages, catch-up after a drop ---

function connectLive(handlers) {
  let lastSeq = 0;
  let epoch = '';
  let ws = null;
  let retryMs = 500;
  let retryTimer = null;
  let lastHeard = Date.now();
  const status = document.getElementById('status');

  function show(online) {
    if (!status) return;
    status.textContent = online ? 'Live' : 'Reconnecting…';
    status.className = 'status ' + (online ? 'live' : 'offline');
  }

  function open() {
    retryTimer = null;
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    ws = new WebSocket(scheme + location.host + '/live');
    ws.onopen = () => {
      retryMs = 500;
      lastHeard = Date.now();
      ws.send(JSON.stringify({ since: lastSeq, epoch: epoch }));
      show(true);
    };
    ws.onmessage = (ev) => {
      lastHeard = Date.now();
      let m;
      try { m = JSON.parse(ev.data); } catch (e) { return; }
      if (m.type === 'alive') return;
      if (m.type === 'snapshot') {
        lastSeq = m.seq;
        epoch = m.epoch;
        if (handlers.snapshot) handlers.snapshot(m);
        document.body.dataset.seq = lastSeq;
        return;
      }
      if (m.epoch !== epoch || m.seq <= lastSeq) return; // seen already
      if (m.seq !== lastSeq + 1) { ws.close(); return; } // a hole: ask again
      lastSeq = m.seq;
      if (handlers[m.type]) handlers[m.type](m);
      document.body.dataset.seq = lastSeq;
    };
    ws.onclose = () => {
      show(false);
      if (!retryTimer) retryTimer = setTimeout(open, retryMs);
      retryMs = Math.min(retryMs * 2, 8000);
    };
  }

  function reconnectNow() {
    if (ws && ws.readyState <= WebSocket.OPEN) return;
    if (retryTimer) clearTimeout(retryTimer);
    open();
  }

  // A phone that slept may hold a socket that no longer leads anywhere.
  setInterval(() => {
    if (ws && ws.readyState === WebSocket.OPEN && Date.now() - lastHeard > SilenceMs) ws.close();
  }, 5000);
  document.addEventListener('visibilitychange', () => { if (!document.hidden) reconnectNow(); });
  window.addEventListener('online', reconnectNow);
  open();
}

// hh:mm:ss of a race clock.
function clock(ms) {
  const s = Math.max(0, Math.floor(ms / 1000));
  const two = (n) => String(n).padStart(2, '0');
  return `${two(Math.floor(s / 3600))}:${two(Math.floor(s / 60) % 60)}:${two(s % 60)}`;
}

// A race's clock and what is left of it, fetchedAt being when the race was
// read: a running clock goes on from there.
function raceClock(race, fetchedAt) {
  if (race.state !== 'running') return { clock: race.stateText || 'No race', left: '' };
  const elapsed = race.elapsedMs + (Date.now() - fetchedAt);
  let left = '';
  if (race.laps > 0) left = Math.max(0, race.laps - race.leaderLaps) + ' laps to go';
  else if (race.minutes > 0) left = clock(race.minutes * 60000 - elapsed) + ' to go';
  return { clock: clock(elapsed), left };
}

// --- rows ---

function lapMark(lap) {
  if (lap.kind === 'pitIn') return el('span', 'mark', 'PIT IN');
  if (lap.kind === 'pitOut') return el('span', 'mark', 'PIT OUT');
  return null;
}

function lapTimeText(lap) {
  if (lap.cut) return 'cut';
  return lap.time || '';
}

function splitsText(lap) {
  return [lap.split1, lap.split2, lap.split3].filter((s) => s).join('  ');
}

function liveRow(lap) {
  const tr = el('tr');
  tr.dataset.idx = lap.idx;
  tr.dataset.transponder = lap.transponder;
  if (lap.best) tr.classList.add('best');
  if (lap.cut) tr.classList.add('cut');
  if (lap.kind !== 'lap') tr.classList.add('pit');
  if (follow.is(lap.transponder, lap.name)) tr.classList.add('mine');
  tr.appendChild(nameCell(lap));
  tr.appendChild(cell('num', lap.kind === 'lap' ? lap.lap : ''));
  const time = cell('time');
  const mark = lapMark(lap);
  if (mark) time.appendChild(mark);
  else time.textContent = lapTimeText(lap);
  const splits = splitsText(lap);
  if (splits) time.appendChild(el('span', 'splits', splits));
  tr.appendChild(time);
  return tr;
}

function pinnedTable(row, head) {
  const box = document.getElementById('pinned');
  box.replaceChildren();
  if (!row) return;
  const t = el('table');
  if (head) t.appendChild(head.cloneNode(true));
  const body = el('tbody');
  body.appendChild(row);
  t.appendChild(body);
  box.appendChild(t);
}

// --- live page ---

function livePage() {
  const laps = new Map(); // idx -> lap
  const body = document.querySelector('#laps tbody');
  const records = document.querySelector('#records tbody');

  function render() {
    const newest = [...laps.values()].sort((a, b) => b.idx - a.idx).slice(0, MaxLiveRows);
    for (const old of laps.keys()) if (!newest.some((l) => l.idx === old)) laps.delete(old);
    body.replaceChildren(...newest.map(liveRow));
    const mine = newest.find((l) => follow.is(l.transponder, l.name));
    pinnedTable(mine ? liveRow(mine) : null, document.querySelector('#laps thead'));
  }

  function addLap(lap) {
    if (lap.best) { // an earlier best of the same kart is no longer
      for (const other of laps.values())
        if (other.transponder === lap.transponder && other.idx !== lap.idx) other.best = false;
    }
    laps.set(lap.idx, lap);
  }

  function showRecords(list) {
    if (!list.length) { // records are kept for named drivers only
      const none = cell('note', 'No best laps yet: they are kept for drivers with a name.');
      none.colSpan = 3;
      const tr = el('tr');
      tr.append(none);
      records.replaceChildren(tr);
      return;
    }
    records.replaceChildren(...list.map((r) => {
      const tr = el('tr');
      if (follow.is(0, r.name)) tr.classList.add('mine');
      tr.append(cell('', r.category || '—'), cell('name', r.name), cell('time', r.time));
      return tr;
    }));
  }

  setupFollowForm(render);
  const showSession = sessionBanner();
  connectLive({
    snapshot(m) { laps.clear(); m.laps.forEach(addLap); showRecords(m.records); showSession(m.session); render(); },
    lap(m) { addLap(m.lap); render(); },
    laps(m) { laps.clear(); m.laps.forEach(addLap); render(); }, // laps corrected
    records(m) { showRecords(m.records); },
    session(m) { showSession(m.session); },
  });
}

// --- driver page: laps of the day, chart, comparison ---

function chart(series) {
  const ns = 'http://www.w3.org/2000/svg';
  const W = 360, H = 220, L = 46, R = 8, T = 10, B = 22;
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('class', 'chart');
  svg.setAttribute('viewBox', `0 0 ${W} ${H}`);
  const all = series.flatMap((s) => s.points.map((p) => p.ms));
  if (!all.length) return svg;
  const sorted = [...all].sort((a, b) => a - b);
  // Slow laps (pit stops, a spin) would flatten everything else: clip at 1.5x the median.
  const median = sorted[Math.floor(sorted.length / 2)];
  const lo = sorted[0], hi = Math.min(sorted[sorted.length - 1], median * 1.5);
  const span = Math.max(hi - lo, 1);
  const maxLap = Math.max(...series.flatMap((s) => s.points.map((p) => p.lap)), 2);
  const x = (lap) => L + ((lap - 1) / Math.max(maxLap - 1, 1)) * (W - L - R);
  const y = (ms) => T + (1 - (Math.min(ms, hi) - lo) / span) * (H - T - B);
  const add = (tag, attrs, text) => {
    const e = document.createElementNS(ns, tag);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    svg.appendChild(e);
    return e;
  };
  for (const ms of [lo, lo + span / 2, hi]) {
    add('line', { class: 'axis', x1: L, x2: W - R, y1: y(ms), y2: y(ms) });
    add('text', { x: 2, y: y(ms) + 4 }, (ms / 1000).toFixed(3));
  }
  add('text', { x: L, y: H - 6 }, 'lap 1');
  add('text', { x: W - R - 40, y: H - 6 }, 'lap ' + maxLap);
  series.forEach((s, i) => {
    const pts = s.points.map((p) => `${x(p.lap).toFixed(1)},${y(p.ms).toFixed(1)}`).join(' ');
    add('polyline', { class: i === 0 ? 'a' : 'b', points: pts });
    const best = s.points.find((p) => p.best);
    if (best) add('circle', { class: 'dot-best', cx: x(best.lap), cy: y(best.ms), r: 5 });
  });
  return svg;
}

function chartPoints(laps) {
  return laps.filter((l) => l.kind === 'lap' && l.timeMs && !l.cut && l.lap > 0)
    .map((l) => ({ lap: l.lap, ms: l.timeMs, best: l.best }))
    .sort((a, b) => a.lap - b.lap);
}

function driverPage() {
  const params = new URLSearchParams(location.search);
  const pick = document.getElementById('pick');
  const compare = document.getElementById('compare');
  const title = document.getElementById('title');
  const error = document.getElementById('error');
  const body = document.querySelector('#laps tbody');
  let main = null;

  const fromUrl = params.get('transp') ? { transponder: Number(params.get('transp')) }
    : params.get('name') ? { name: params.get('name') } : follow.get();
  if (fromUrl) pick.elements.who.value = fromUrl.transponder || fromUrl.name;
  if (params.get('date')) pick.elements.date.value = params.get('date');

  function query(who) {
    const date = pick.elements.date.value;
    return whoQuery(who) + (date ? '&date=' + date : '');
  }

  async function show(who, other) {
    error.textContent = '';
    try {
      main = await getJson('/api/laps?' + query(who));
      const laps = main.laps;
      const name = laps.length ? laps[0].name : (who.name || String(who.transponder));
      // A kart with no driver's name goes by its transponder alone.
      const t = main.transponder;
      const kart = laps.length && laps[0].kart ? 'Kart ' + laps[0].kart + ' · ' : '';
      if (t && name === String(t)) title.textContent = kart + 'Transponder ' + t;
      else title.textContent = kart + name + (t ? ' · T' + t : '');
      document.getElementById('csv').href = '/api/laps.csv?' + query(who);
      body.replaceChildren(...laps.filter((l) => l.kind === 'lap').map((l) => {
        const tr = el('tr');
        if (l.best) tr.classList.add('best');
        if (l.cut) tr.classList.add('cut');
        if (follow.is(l.transponder, l.name)) tr.classList.add('mine');
        tr.append(cell('num', l.lap), cell('time', lapTimeText(l)), cell('num', l.split1 || ''),
                  cell('num', l.split2 || ''), cell('num', l.split3 || ''));
        return tr;
      }));
      // Sector columns only where the track has split loops.
      document.getElementById('laps').classList.toggle('no-splits', !laps.some((l) => l.split1 || l.split2));
      const series = [{ points: chartPoints(laps) }];
      const legend = document.getElementById('legend');
      legend.replaceChildren(el('span', 'a', '— ' + name));
      if (other) {
        const second = await getJson('/api/laps?' + query(other));
        series.push({ points: chartPoints(second.laps) });
        legend.appendChild(el('span', 'b', '- - ' + (second.laps.length ? second.laps[0].name : '')));
      }
      document.getElementById('chart-box').replaceChildren(chart(series));
    } catch (e) {
      error.textContent = e.message;
    }
  }

  pick.addEventListener('submit', (ev) => {
    ev.preventDefault();
    const who = parseWho(pick.elements.who.value);
    if (who) show(who, null);
  });
  compare.addEventListener('submit', (ev) => {
    ev.preventDefault();
    const who = parseWho(pick.elements.who.value);
    const other = parseWho(compare.elements.who.value);
    if (who) show(who, other);
  });
  setupFollowForm(() => { if (!pick.elements.who.value && follow.get()) show(follow.get(), null); });
  if (fromUrl) show(fromUrl, null);
}

// --- race page ---

function racePage() {
  const body = document.querySelector('#standings tbody');
  const stateBox = document.getElementById('race-state');
  const left = document.getElementById('race-left');
  let race = null;
  let fetchedAt = 0;

  function row(r) {
    const tr = el('tr');
    if (follow.is(r.transponder, r.name)) tr.classList.add('mine');
    const name = nameCell(r);
    for (const p of r.penalties || []) name.appendChild(el('span', 'pen', penaltyText(p)));
    if (r.disqualified) tr.classList.add('dsq');
    const times = cell('time', r.lastCut ? 'cut' : (r.last || ''));
    times.appendChild(el('span', 'splits', r.best ? 'best ' + r.best : ''));
    const gaps = cell('num', r.gap || '');
    gaps.appendChild(el('span', 'splits', r.interval || ''));
    tr.append(cell('num', r.disqualified ? 'DSQ' : r.position), name, cell('num', r.laps), times, gaps);
    return tr;
  }

  function penaltyText(p) {
    const what = { time: `+${p.ms / 1000} s`, laps: `-${p.laps} lap${p.laps === 1 ? '' : 's'}`,
                   stopAndGo: 'stop and go', disqualified: 'disqualified' }[p.kind] || p.kind;
    return p.reason ? `${what}: ${p.reason}` : what;
  }

  function tick() {
    if (!race) return;
    const shown = raceClock(race, fetchedAt);
    stateBox.textContent = shown.clock;
    left.textContent = shown.left;
  }

  async function refresh() {
    try {
      race = await getJson('/api/race');
      fetchedAt = Date.now();
      body.replaceChildren(...race.standings.map(row));
      document.getElementById('standings').hidden = race.standings.length === 0;
      const mine = race.standings.find((r) => follow.is(r.transponder, r.name));
      pinnedTable(mine ? row(mine) : null, document.querySelector('#standings thead'));
      tick();
    } catch (e) {
      stateBox.textContent = e.message;
    }
  }

  setupFollowForm(refresh);
  setInterval(tick, 1000);
  setInterval(() => { if (race && race.state === 'running') refresh(); }, 5000);
  const showSession = sessionBanner();
  connectLive({
    snapshot(m) { showSession(m.session); refresh(); },
    race: refresh,
    session(m) { showSession(m.session); },
  });
}

// The board has a script of its own (board.js), loaded after this one.
const phonePage = { live: livePage, driver: driverPage, race: racePage }[document.body.dataset.page];
if (phonePage) phonePage();
