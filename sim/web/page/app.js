// The live device's page: wires the screen and the panels to the server's API
// and its event stream.
import { Api } from './Api.js';
import { BarPanel } from './BarPanel.js';
import { BatteryPanel } from './BatteryPanel.js';
import { ClockPanel } from './ClockPanel.js';
import { ErrorList } from './ErrorList.js';
import { LogPanel } from './LogPanel.js';
import { ProcessPanel } from './ProcessPanel.js';
import { Screen } from './Screen.js';
import { SettingsPanel } from './SettingsPanel.js';

const byId = (id) => document.getElementById(id);

// Runs `work` now, or once more right after the run in progress: however often
// it is asked for meanwhile, the latest state is fetched exactly once more.
function coalesced(work) {
  let running = false;
  let again = false;
  return async function run() {
    if (running) {
      again = true;
      return;
    }
    running = true;
    do {
      again = false;
      await work();
    } while (again);
    running = false;
  };
}

// Runs `work` once a burst of calls has been over for `delayMs`: the panels
// that follow the screen wait while a drag goes on, and leave the device to it.
function settled(work, delayMs) {
  let timer = null;
  return function run() {
    clearTimeout(timer);
    timer = setTimeout(work, delayMs);
  };
}

const errors = new ErrorList(byId('errors'));
const api = new Api((message) => errors.add(message));

// What the browser tests and measurements read: frames shown and touch latencies.
const stats = { latenciesMs: [] };
window.quorvelPage = stats;

const screen = new Screen(byId('screen'), byId('finger'), api, (latency) => {
  stats.latenciesMs.push(latency);
  byId('latency').textContent = `${Math.round(latency)} ms`;
});
const processes = new ProcessPanel(byId('processes'));
const clock = new ClockPanel(byId('clock'), byId('clock-seconds'));
const settings = new SettingsPanel(byId('settings'));
const log = new LogPanel(byId('log'));
const bars = new BarPanel(byId('bars'), api);
let lastProcesses = [];

const refreshState = coalesced(async () => {
  const state = await api.get('/api/state');
  if (!state) return;
  screen.setModel(state.model);
  if (state.model) byId('model').textContent = `${state.model.width}×${state.model.height} pt @${state.model.scale}x`;
  byId('foreground').textContent = state.foreground ? `front: ${state.foreground}` : 'front: –';
  processes.render(state.processes, state.foreground);
  clock.render(state.clock, state.clockMode);
  battery.render(state.battery);
  lastProcesses = state.processes;
  refreshBars();
});

const refreshBars = coalesced(() => bars.refresh(lastProcesses));

const refreshSettings = coalesced(async () => {
  const response = await api.send('GET', '/api/settings');
  if (!response) return;
  const text = await response.text();
  try {
    settings.render(JSON.parse(text));
  } catch {
    errors.add('GET /api/settings: the answer is not JSON');
  }
});

const afterScreenChange = settled(() => {
  refreshSettings();
  refreshBars();
}, 150);

const battery = new BatteryPanel(
  {
    form: byId('battery-form'),
    summary: byId('battery-summary'),
    charge: byId('charge'),
    chargeValue: byId('charge-value'),
    maximum: byId('maximum'),
    status: byId('status'),
    none: byId('battery-none'),
    host: byId('battery-host'),
  },
  api,
  (message) => errors.add(message),
  refreshState,
);

async function advanceClock(seconds) {
  if (!(seconds > 0)) {
    errors.add('the clock only moves forward: give a number of seconds above 0');
    return;
  }
  await api.post('/api/clock', { advance: seconds });
  refreshState();
}

for (const button of document.querySelectorAll('[data-advance]'))
  button.addEventListener('click', () => advanceClock(Number(button.dataset.advance)));
byId('advance-form').addEventListener('submit', (event) => {
  event.preventDefault();
  advanceClock(Number(byId('advance-seconds').value));
});
byId('home').addEventListener('click', async () => {
  await api.post('/api/home');
  refreshState();
});
byId('log-clear').addEventListener('click', () => log.clear());

// Log lines carry their event's sequence number: the lines loaded at start and
// the stream's replay after a reconnect overlap, and each is shown once.
let lastLogLine = 0;
function addLogLine(sequence, line) {
  if (Number.isFinite(sequence)) {
    if (sequence <= lastLogLine) return;
    lastLogLine = sequence;
  }
  log.add(line);
}

async function loadLog() {
  const answer = await api.get('/api/log');
  for (const line of Array.isArray(answer?.lines) ? answer.lines : []) addLogLine(Number(line.sequence), line);
}

function connect() {
  const connection = byId('connection');
  const events = new EventSource('/api/events');
  const parse = (event) => {
    try {
      return JSON.parse(event.data);
    } catch {
      return event.data;
    }
  };
  events.addEventListener('open', () => {
    connection.dataset.state = 'live';
    connection.textContent = 'live';
    // Anything may have changed while the stream was away.
    refreshState();
    refreshSettings();
    screen.changed();
  });
  events.addEventListener('error', () => {
    connection.dataset.state = 'lost';
    connection.textContent = 'no connection, retrying…';
  });
  events.addEventListener('screen', () => {
    screen.changed();
    // A touch in the Settings app may have written the settings file.
    afterScreenChange();
  });
  events.addEventListener('process', () => {
    refreshState();
    refreshSettings();
  });
  events.addEventListener('log', (event) => addLogLine(Number(event.lastEventId), parse(event)));
  for (const type of ['foreground', 'clock', 'battery']) events.addEventListener(type, refreshState);
}

// The log so far first, so the stream's lines follow it in order.
loadLog().then(connect);
