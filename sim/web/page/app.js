// The live device's page: wires the screen and the panels to the device's
// stream (/api/stream), which brings the screen's updates and every event, and
// takes the touches and the home button. The clock and battery controls post
// to the HTTP API; what they change comes back on the stream.
import { Api } from './Api.js';
import { BarPanel } from './BarPanel.js';
import { BatteryPanel } from './BatteryPanel.js';
import { ClockPanel } from './ClockPanel.js';
import { DayPanel } from './DayPanel.js';
import { ErrorList } from './ErrorList.js';
import { FlowsPanel } from './FlowsPanel.js';
import { LogPanel } from './LogPanel.js';
import { ProcessPanel } from './ProcessPanel.js';
import { RecordingPanel } from './RecordingPanel.js';
import { Screen } from './Screen.js';
import { SettingsPanel } from './SettingsPanel.js';
import { Stream } from './Stream.js';

const byId = (id) => document.getElementById(id);

// The server takes the token out of the address as it signs the page in; one
// it did not take (not this run's) goes too, so that it is not kept in the history.
if (new URLSearchParams(window.location.search).has('token')) window.history.replaceState(null, '', window.location.pathname);

const errors = new ErrorList(byId('errors'));
const api = new Api((message) => errors.add(message));

// What the browser tests and measurements read: frames shown and touch latencies.
const stats = { latenciesMs: [] };
window.quorvelPage = stats;

const screen = new Screen(
  byId('screen'),
  byId('finger'),
  (latency) => {
    stats.latenciesMs.push(latency);
    byId('latency').textContent = `${Math.round(latency)} ms`;
  },
  (message) => errors.add(message),
);
const processes = new ProcessPanel(byId('processes'));
const clock = new ClockPanel(byId('clock'), byId('clock-date'), byId('clock-seconds'));
const settings = new SettingsPanel(byId('settings'));
const log = new LogPanel(byId('log'));
const bars = new BarPanel(byId('bars'));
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
    model: byId('battery-model'),
    modelForm: byId('battery-model-form'),
    modelRate: byId('model-rate'),
    dischargeButton: byId('battery-discharge'),
    chargeButton: byId('battery-charge'),
    holdButton: byId('battery-hold'),
    replayForm: byId('battery-replay-form'),
    recording: byId('replay-recording'),
  },
  api,
  (message) => errors.add(message),
);

const recording = new RecordingPanel(
  {
    form: byId('recording-form'),
    name: byId('recording-name'),
    button: byId('recording-button'),
    status: byId('recording-status'),
    file: byId('recording-file'),
    video: byId('recording-video'),
  },
  api,
);

const day = new DayPanel(byId('day'), (message) => errors.add(message));
stats.day = day;

// The device as the stream last told it.
const device = {
  processes: [],
  foreground: null,
  clockMode: null,
  clockRate: 0,
  wallClock: null,
  model: null,
  orientation: 'portrait',
  battery: null,
  settings: null,
  clock: 0,
  wallClock: null,
};

const flows = new FlowsPanel(
  {
    record: byId('flow-record'),
    status: byId('flow-status'),
    yaml: byId('flow-yaml'),
    file: byId('flow-file'),
    run: byId('flow-run'),
    runStatus: byId('flow-run-status'),
    results: byId('flow-results'),
  },
  api,
  {
    state: () => device,
    settings: () => device.settings,
  },
);
screen.onTouch = (touch) => flows.recorder.touched(touch);
screen.onHome = () => flows.recorder.home();
api.onPost = (path, body, answer) => flows.recorder.posted(path, body, answer);

function showProcesses() {
  processes.render(device.processes, device.foreground);
  byId('foreground').textContent = device.foreground ? `front: ${device.foreground}` : 'front: –';
}

function showSettings(payload) {
  if (payload && typeof payload.error === 'string') {
    errors.add(`settings file: ${payload.error}`);
    return;
  }
  device.settings = payload?.settings ?? null;
  settings.render(device.settings);
  flows.recorder.settingsChanged(device.settings);
}

// Log lines carry their event's sequence number: a snapshot after a reconnect
// repeats lines already shown, and each is shown once.
let lastLogLine = 0;
function addLogLine(sequence, line) {
  if (Number.isFinite(sequence)) {
    if (sequence <= lastLogLine) return;
    lastLogLine = sequence;
  }
  log.add(line);
}

// The screen's size in points, as the device is held: the canvas follows it.
function showModel(model) {
  if (!model) return;
  device.model = model;
  screen.setModel(model);
  byId('model').textContent = `${model.width}×${model.height} pt @${model.scale}x`;
}

// The kind of device the simulator was built as, e.g. "armhf · 32-bit · float".
function showKind(kind) {
  if (!kind) return;
  byId('kind').textContent = `${kind.arch} · ${kind.pointerBits}-bit · ${kind.cgfloat}`;
}

function applySnapshot(snapshot) {
  const state = snapshot.state ?? {};
  showModel(state.model);
  showKind(state.kind);
  if (state.orientation) byId('screen').dataset.orientation = state.orientation;
  device.orientation = state.orientation ?? 'portrait';
  device.battery = state.battery ?? null;
  device.processes = Array.isArray(state.processes) ? state.processes : [];
  device.foreground = state.foreground ?? null;
  device.clockMode = state.clockMode ?? null;
  device.clockRate = Number(state.clockRate ?? 0);
  device.wallClock = state.wallClock ?? null;
  showProcesses();
  showClock(state.clock);
  battery.render(state.battery);
  battery.renderModel(state.batteryModel ?? null);
  day.refresh();
  bars.renderAll(snapshot.bars);
  showSettings(snapshot.settings);
  for (const line of Array.isArray(snapshot.log) ? snapshot.log : []) addLogLine(Number(line.sequence), line);
  // A recording may have started or ended while the page was away.
  api.get('/api/recording').then((state) => state && recording.render(state));
}

const clockRate = byId('clock-rate');
function showClock(reading) {
  if (Number.isFinite(reading)) device.clock = reading;
  clock.render(reading, device.clockMode, device.clockRate, device.wallClock);
  const rate = device.clockMode === 'manual' || device.clockMode === 'real' ? device.clockMode : String(device.clockRate);
  if (document.activeElement !== clockRate) clockRate.value = rate;
}

function clockChanged(event) {
  if (typeof event.clockMode === 'string') {
    device.clockMode = event.clockMode;
    device.clockRate = Number(event.rate ?? 0);
  }
  if (event.wallClock) device.wallClock = event.wallClock;
  showClock(event.clock);
}

function processChanged(event) {
  const known = device.processes.find((process) => process.name === event.name);
  if (event.event === 'started') {
    if (known) Object.assign(known, { pid: event.pid, starts: event.starts });
    else device.processes.push({ name: event.name, pid: event.pid, starts: event.starts });
  } else if (event.event === 'ended') {
    if (known && known.pid === event.pid) known.pid = 0;
    bars.remove(event.name);
  }
  showProcesses();
}

// The device's events, one handler for each kind the server names (its table
// is in sim/live/DeviceEvent.h) but screen, whose pictures come as the
// stream's binary updates; a test holds this table to the server's, one kind
// a line. Each message is {type: KIND, sequence, data}.
const eventHandlers = {
  process: (message) => processChanged(message.data ?? {}),
  foreground: (message) => {
    device.foreground = message.data?.process ?? null;
    flows.recorder.foregroundIs(device.foreground);
    showProcesses();
  },
  clock: (message) => clockChanged(message.data ?? {}),
  battery: (message) => {
    device.battery = message.data ?? null;
    battery.render(message.data);
    day.refresh();
  },
  batteryModel: (message) => battery.renderModel(message.data ?? null),
  bar: (message) => bars.update(message.data),
  day: () => day.refresh(),
  settings: (message) => showSettings(message.data),
  lock: (message) => showWaking(message.data ?? {}),
  orientation: (message) => {
    const turned = message.data ?? {};
    byId('screen').dataset.orientation = turned.orientation ?? '';
    device.orientation = turned.orientation ?? device.orientation;
    if (device.model) showModel({ ...device.model, width: turned.width, height: turned.height });
  },
  log: (message) => addLogLine(Number(message.sequence), message.data ?? {}),
  recording: (message) => recording.render(message.data ?? {}),
  flow: (message) => flows.stepRan(message.data ?? {}),
};

// The stream's other text messages (sim/web/StreamMessages.h), held to the
// server's list by the same test.
const messageHandlers = {
  snapshot: applySnapshot,
  answer: (message) => {
    screen.answered(message);
    if (typeof message.error === 'string') errors.add(`${message.status ?? ''} ${message.error}`.trim());
  },
  error: (message) => errors.add(`stream: ${message.error}`),
};

// The device slept from `from` to `until` (device seconds) and woke: the
// screen lights up again, as a phone's does.
const glass = byId('screen').parentElement;
function showWaking(lock) {
  glass.classList.remove('waking');
  void glass.offsetWidth; // so the animation starts again for a lock right after another
  glass.classList.add('waking');
  const locks = Number(byId('screen').dataset.locks ?? 0) + 1;
  byId('screen').dataset.locks = String(locks);
  if (Number.isFinite(lock.until)) byId('screen').dataset.wokeAt = String(lock.until);
}

const connection = byId('connection');
const stream = new Stream('/api/stream', {
  onOpen: () => {
    connection.dataset.state = 'live';
    connection.textContent = 'live';
    screen.reset();
  },
  onClose: async () => {
    connection.dataset.state = 'lost';
    connection.textContent = 'reconnecting…';
    screen.reset();
    // A stream the device refuses for want of the token closes as a lost one
    // does; the API says which it was. The stream keeps trying: signing in
    // on another tab of the device sets the cookie for this one too.
    const refusal = await Api.refusal();
    if (refusal && !stream.open) {
      connection.dataset.state = 'refused';
      connection.textContent = 'not signed in';
      errors.add(refusal);
    }
  },
  onMessage: (message) => (eventHandlers[message.type] ?? messageHandlers[message.type])?.(message),
  onUpdate: (buffer) => screen.show(buffer),
});
screen.setStream(stream);
byId('screen').dataset.delivery = stream.delivery;

async function advanceClock(seconds) {
  if (!(seconds > 0)) {
    errors.add('the clock only moves forward: give a number of seconds above 0');
    return;
  }
  await api.post('/api/clock', { advance: seconds });
}

for (const button of document.querySelectorAll('[data-advance]'))
  button.addEventListener('click', () => advanceClock(Number(button.dataset.advance)));
byId('advance-form').addEventListener('submit', (event) => {
  event.preventDefault();
  advanceClock(Number(byId('advance-seconds').value));
});
byId('home').addEventListener('click', () => {
  if (!screen.home()) errors.add('Home: no connection to the device; reconnecting…');
});
byId('rotate').addEventListener('click', () => api.post('/api/rotate', {}));
byId('lock').addEventListener('click', () => api.post('/api/lock', { seconds: Number(byId('lock-for').value) }));
byId('log-clear').addEventListener('click', () => log.clear());
clockRate.addEventListener('change', () => {
  const rate = clockRate.value === 'manual' || clockRate.value === 'real' ? clockRate.value : Number(clockRate.value);
  api.post('/api/clock', { rate });
});
// The recordings offered do not change while the device runs: asked for once.
api.get('/api/recordings').then((recordings) => battery.renderRecordings(recordings));
