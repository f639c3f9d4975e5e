// Brindle web console: speaks the remote console's WebSocket protocol (binary frames: 0x86 marker,
// magic, message id, payload) and draws what the server pushes. Every text from the server goes
// into the page as text (textContent), never as markup.
'use strict';
(function () {
  const MAGIC = 0x54523402;
  const MARKER = 0x86;
  const COMMAND = 1, AUTH = 2, SUBSCRIBE = 3;           // page to server
  const LOG = 1, AUTH_RESULT = 2, STATE = 3;            // server to page
  const MAX_LOG_LINES = 2000;
  const CHARTS = [
    { title: 'players', series: [1], unit: '' },
    { title: 'pass time p50 / p99', series: [2, 3], unit: ' ms' },
    { title: 'CPU', series: [4], unit: ' %' },
    { title: 'memory', series: [5], unit: ' MiB', scale: 1 / 1048576 },
    { title: 'traffic in / out', series: [6, 7], unit: ' B/s' },
  ];
  const HISTORY_SECONDS = 600;

  const $ = (id) => document.getElementById(id);
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  let socket = null;
  let loggedIn = false;
  let history = [];
  let pausedLines = [];
  const commandHistory = [];
  let historyIndex = 0;

  // ---- wire format ----
  function frame(id, payload) {
    const bytes = new Uint8Array(9 + payload.length);
    const view = new DataView(bytes.buffer);
    bytes[0] = MARKER;
    view.setUint32(1, MAGIC, true);
    view.setUint32(5, id, true);
    bytes.set(payload, 9);
    return bytes;
  }
  function encodeString(text) {
    const utf8 = encoder.encode(text);
    const length = [];
    let n = utf8.length;
    do { let b = n & 0x7f; n >>>= 7; if (n) b |= 0x80; length.push(b); } while (n);
    const out = new Uint8Array(length.length + utf8.length);
    out.set(length, 0);
    out.set(utf8, length.length);
    return out;
  }
  function readString(bytes, offset) {
    let length = 0, shift = 0, b;
    do {
      if (offset >= bytes.length || shift > 28) return null;
      b = bytes[offset++];
      length |= (b & 0x7f) << shift;
      shift += 7;
    } while (b & 0x80);
    if (offset + length > bytes.length) return null;
    return decoder.decode(bytes.subarray(offset, offset + length));
  }
  function send(id, payload) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(frame(id, payload || new Uint8Array(0)));
  }

  // ---- connection ----
  function connect() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    socket = new WebSocket(scheme + location.host + '/');
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => setStatus('connected', false);
    socket.onclose = () => {
      setStatus('disconnected: retrying', false);
      loggedIn = false;
      showLogin();
      setTimeout(connect, 2000);
    };
    socket.onmessage = (event) => receive(new Uint8Array(event.data));
  }
  function receive(bytes) {
    if (bytes.length < 8) return;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (view.getUint32(0, true) !== MAGIC) return;
    const id = view.getUint32(4, true);
    const payload = bytes.subarray(8);
    if (id === AUTH_RESULT && payload.length >= 1) onAuthResult(payload[0] === 1);
    else if (id === LOG && payload.length >= 1) {
      const text = readString(payload, 1);
      if (text !== null) addLogLine(payload[0], text);
    } else if (id === STATE) {
      const text = readString(payload, 0);
      if (text !== null) onState(JSON.parse(text));
    }
  }
  function setStatus(text, online) {
    $('status').textContent = text;
    $('status').classList.toggle('online', online);
  }

  // ---- login ----
  function showLogin() {
    $('login-view').hidden = false;
    $('main-view').hidden = true;
  }
  function onAuthResult(accepted) {
    if (!accepted) {
      $('login-error').textContent = 'Wrong password (or too soon after the last try).';
      $('password').select();
      return;
    }
    loggedIn = true;
    $('login-error').textContent = '';
    $('password').value = '';
    $('login-view').hidden = true;
    $('main-view').hidden = false;
    setStatus('logged in', true);
    send(SUBSCRIBE);
    $('command').focus();
  }
  $('login-form').addEventListener('submit', (event) => {
    event.preventDefault();
    $('login-error').textContent = '';
    send(AUTH, encodeString($('password').value));
  });

  // ---- log ----
  function addLogLine(level, text) {
    if ($('log-pause').checked) { pausedLines.push([level, text]); return; }
    appendLine(level, text);
  }
  function appendLine(level, text) {
    const log = $('log');
    const stick = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
    const line = document.createElement('div');
    line.className = 'l' + level;
    line.textContent = text;
    line.dataset.received = String(performance.now());
    applyFilter(line, $('log-filter').value.toLowerCase());
    log.appendChild(line);
    while (log.childElementCount > MAX_LOG_LINES) log.firstElementChild.remove();
    if (stick) log.scrollTop = log.scrollHeight;
  }
  function applyFilter(line, filter) {
    line.classList.toggle('hidden', filter !== '' && !line.textContent.toLowerCase().includes(filter));
  }
  $('log-filter').addEventListener('input', () => {
    const filter = $('log-filter').value.toLowerCase();
    for (const line of $('log').children) applyFilter(line, filter);
  });
  $('log-pause').addEventListener('change', () => {
    if ($('log-pause').checked) return;
    for (const [level, text] of pausedLines) appendLine(level, text);
    pausedLines = [];
  });
  $('log-clear').addEventListener('click', () => { $('log').textContent = ''; });

  // ---- commands ----
  function run(line) {
    line = line.trim();
    if (line === '') return;
    send(COMMAND, encodeString(line.startsWith('/') ? line : '/' + line));
  }
  $('command-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const line = $('command').value;
    if (line.trim() === '') return;
    appendLine(2, '> ' + line);
    run(line);
    if (commandHistory[commandHistory.length - 1] !== line) commandHistory.push(line);
    historyIndex = commandHistory.length;
    $('command').value = '';
  });
  $('command').addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    historyIndex += event.key === 'ArrowUp' ? -1 : 1;
    historyIndex = Math.max(0, Math.min(commandHistory.length, historyIndex));
    $('command').value = commandHistory[historyIndex] || '';
  });
  $('refresh').addEventListener('click', () => run('refresh'));

  // ---- tables ----
  function cell(row, text, className) {
    const td = row.insertCell();
    td.textContent = text;
    if (className) td.className = className;
    return td;
  }
  function button(parent, label, action, danger) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    if (danger) b.className = 'danger';
    b.addEventListener('click', action);
    parent.appendChild(b);
  }
  function duration(seconds) {
    const h = Math.floor(seconds / 3600), m = Math.floor(seconds / 60) % 60, s = seconds % 60;
    return (h ? h + 'h ' : '') + (h || m ? m + 'm ' : '') + s + 's';
  }
  function playerText() { return $('player-text').value.replace(/[\r\n]/g, ' ').trim(); }
  function renderPlayers(players) {
    const body = $('players').tBodies[0];
    body.textContent = '';
    $('player-count').textContent = '(' + players.length + ')';
    for (const p of players) {
      const row = body.insertRow();
      row.dataset.id = p.id;
      cell(row, p.id);
      cell(row, p.name, 'name');
      cell(row, p.address);
      cell(row, p.game);
      cell(row, p.ping + ' ms');
      cell(row, p.admin ? 'yes' : '');
      cell(row, duration(p.connected));
      const actions = cell(row, '', 'actions');
      button(actions, 'kick', () => run('kick ' + p.id + ' ' + playerText()), true);
      button(actions, 'ban', () => {
        const minutes = Math.max(0, Number($('ban-minutes').value) || 0);
        run('ban ' + p.address + ' ' + Math.round(minutes * 60000));
        run('kick ' + p.id + ' ' + (playerText() || 'banned'));
      }, true);
      button(actions, 'message', () => { if (playerText()) run('msg ' + p.id + ' ' + playerText()); });
    }
  }
  function renderResources(resources) {
    const body = $('resources').tBodies[0];
    body.textContent = '';
    for (const r of resources) {
      const row = body.insertRow();
      row.dataset.name = r.name;
      cell(row, r.name, 'name');
      cell(row, r.state, 'state state-' + r.state);
      cell(row, r.languages);
      cell(row, r.msPerSecond.toFixed(2));
      cell(row, r.callsPerSecond.toFixed(1));
      cell(row, r.elements);
      const actions = cell(row, '', 'actions');
      const running = r.state === 'running';
      if (running) {
        button(actions, 'stop', () => run('stop ' + r.name), true);
        button(actions, 'restart', () => run('restart ' + r.name));
      } else {
        button(actions, 'start', () => run('start ' + r.name));
      }
    }
  }

  // ---- charts ----
  const SVG = 'http://www.w3.org/2000/svg';
  function buildCharts() {
    const box = $('charts');
    for (const chart of CHARTS) {
      const div = document.createElement('div');
      div.className = 'chart';
      const title = document.createElement('h3');
      title.textContent = chart.title;
      chart.value = document.createElement('b');
      title.appendChild(chart.value);
      const svg = document.createElementNS(SVG, 'svg');
      svg.setAttribute('viewBox', '0 0 ' + HISTORY_SECONDS + ' 100');
      svg.setAttribute('preserveAspectRatio', 'none');
      chart.lines = chart.series.map((_, i) => {
        const line = document.createElementNS(SVG, 'polyline');
        line.setAttribute('class', 's' + i);
        svg.appendChild(line);
        return line;
      });
      div.append(title, svg);
      box.appendChild(div);
    }
  }
  function format(value) {
    if (value >= 1e6) return (value / 1e6).toFixed(1) + 'M';
    if (value >= 1e4) return (value / 1e3).toFixed(1) + 'k';
    return value >= 100 || Number.isInteger(value) ? String(Math.round(value)) : value.toFixed(2);
  }
  function drawCharts() {
    if (history.length === 0) return;
    const newest = history[history.length - 1][0];
    for (const chart of CHARTS) {
      const scale = chart.scale || 1;
      let max = 0;
      for (const point of history) for (const s of chart.series) max = Math.max(max, point[s] * scale);
      max = max > 0 ? max * 1.1 : 1;
      chart.series.forEach((s, i) => {
        const points = history.map((p) => (HISTORY_SECONDS - (newest - p[0])) + ',' + (100 - (p[s] * scale / max) * 100).toFixed(1));
        chart.lines[i].setAttribute('points', points.join(' '));
      });
      const last = history[history.length - 1];
      chart.value.textContent = chart.series.map((s) => format(last[s] * scale)).join(' / ') + chart.unit;
    }
  }

  // ---- state ----
  function onState(state) {
    if (!loggedIn) return;
    for (const point of state.history) {
      if (history.length === 0 || point[0] > history[history.length - 1][0]) history.push(point);
    }
    const oldest = history.length ? history[history.length - 1][0] - HISTORY_SECONDS : 0;
    while (history.length && history[0][0] <= oldest) history.shift();
    const s = state.server;
    $('summary').textContent = s.players + '/' + s.maxPlayers + ' players · up ' + duration(Math.floor(s.uptime));
    renderPlayers(state.players);
    renderResources(state.resources);
    drawCharts();
  }

  buildCharts();
  connect();
})();
