// Turns what a person does on the page into a flow's steps, and the steps into
// a flow file (YAML; each value is written as JSON, which YAML reads as it is).
// A tap becomes `tapOn: TEXT` when the view under the finger shows a text (the
// view tree is asked for as the finger goes down, before the tap has acted),
// `{text, index}` when other views show the same text first, a point
// otherwise; a tap on a switch that flips one setting becomes `toggle: KEY`.
// Drags, Home, Rotate, Lock, and the battery, clock and recording requests the
// page makes become their steps. The device block says how the device stood when
// the recording began, so that a fresh device replays it from there.
export class FlowRecorder {
  // Moves closer than this to where the finger went down (points) are a tap.
  static tapSlop = 4;
  // How long a tapped switch has to show in the settings file.
  static toggleWaitMs = 2000;

  constructor(api) {
    this.api = api;
    this.steps = null;
    this.device = null;
    this.gesture = null;
    this.settings = null;
    this.settingsWaiters = [];
  }

  get recording() {
    return this.steps !== null;
  }

  // state: as /api/state gives it; settings: the settings file as JSON (null when none).
  start(state, settings) {
    this.steps = [];
    this.settings = settings ?? null;
    this.device = { model: state.model?.name ?? 'small', clock: FlowRecorder.clockOf(state) };
    const time = FlowRecorder.timeOf(state);
    if (time) this.device.time = time;
    const battery = state.battery ?? {};
    if (Number.isFinite(battery.current)) this.device.battery = { current: battery.current, max: battery.max, status: battery.status };
    else if (battery.none) this.device.battery = { none: true };
    if (settings && Object.keys(settings).length > 0) this.device.defaults = settings;
    if (state.orientation === 'landscape') this.steps.push(Promise.resolve({ rotate: 'landscape' }));
    this.foreground = state.foreground;
  }

  // The flow as YAML; recording ends.
  async stop() {
    const steps = (await Promise.all(this.steps ?? [])).filter(Boolean);
    this.steps = null;
    const lines = ['name: Recorded on the page', 'device:'];
    for (const [key, value] of Object.entries(this.device)) lines.push(`  ${key}: ${JSON.stringify(value)}`);
    lines.push('steps:');
    for (const step of steps) {
      const [[command, value]] = Object.entries(step);
      lines.push(value === null ? `  - ${command}` : `  - ${command}: ${JSON.stringify(value)}`);
    }
    return `${lines.join('\n')}\n`;
  }

  foregroundIs(process) {
    this.foreground = process;
  }

  // A touch the page sent: {phase, x, y} in screen points. For a finger that
  // went down, answers the promise of the view tree under it: the page holds
  // the touches after it until the tree is read, or a tap could change the
  // screen first and be recorded by a text it did not touch.
  touched({ phase, x, y }) {
    if (!this.recording) return undefined;
    if (phase === 'began') {
      this.gesture = {
        from: { x, y },
        to: { x, y },
        moves: 0,
        far: false,
        tree: this.api.get(`/api/views?process=${encodeURIComponent(this.foreground)}`),
        process: this.foreground,
        settings: this.settings,
      };
      return this.gesture.tree;
    } else if (this.gesture && phase === 'moved') {
      this.gesture.to = { x, y };
      this.gesture.moves += 1;
      if (Math.hypot(x - this.gesture.from.x, y - this.gesture.from.y) > FlowRecorder.tapSlop) this.gesture.far = true;
    } else if (this.gesture && phase === 'ended') {
      const gesture = this.gesture;
      this.gesture = null;
      gesture.to = { x, y };
      if (gesture.far || Math.hypot(x - gesture.from.x, y - gesture.from.y) > FlowRecorder.tapSlop) {
        this.steps.push(Promise.resolve({ drag: { from: [gesture.from.x, gesture.from.y], to: [x, y], steps: Math.max(1, gesture.moves) } }));
      } else {
        this.steps.push(this.tapStep(gesture));
      }
    } else if (phase === 'cancelled') {
      this.gesture = null;
    }
    return undefined;
  }

  async tapStep(gesture) {
    const { x, y } = gesture.from;
    const point = { tapOn: { point: [x, y] } };
    const tree = await gesture.tree;
    if (!tree) return point;
    const under = FlowRecorder.viewsAt(tree, x, y);
    if (gesture.process === 'Preferences' && under.some((view) => view.class === 'UISwitch')) {
      const before = gesture.settings ?? {};
      const after = (await this.settingsOtherThan(gesture.settings)) ?? {};
      const flipped = Object.keys(after).filter((key) => typeof after[key] === 'boolean' && after[key] !== (before[key] ?? false));
      return flipped.length === 1 ? { toggle: flipped[0] } : point;
    }
    const named = under.find((view) => typeof view.text === 'string' && view.text !== '');
    if (!named) return point;
    const same = FlowRecorder.visibleTexts(tree).filter((view) => view.text === named.text);
    const index = same.indexOf(named);
    if (index === 0) return { tapOn: named.text };
    if (index > 0) return { tapOn: { text: named.text, index } };
    return point;
  }

  // The settings file as it stands now.
  settingsChanged(settings) {
    this.settings = settings ?? null;
    for (const resolve of this.settingsWaiters.splice(0)) resolve();
  }

  // The settings once they are other than `settings` (the same object, when
  // they came after it), or as they stand after toggleWaitMs.
  async settingsOtherThan(settings) {
    if (this.settings === settings)
      await new Promise((resolve) => {
        this.settingsWaiters.push(resolve);
        setTimeout(resolve, FlowRecorder.toggleWaitMs);
      });
    return this.settings;
  }

  home() {
    if (this.recording) this.steps.push(Promise.resolve({ home: null }));
  }

  // A request the page made, with the promise of its answer: a step once the
  // device carried it out (null for a refusal). Its place among the steps is
  // kept, and Stop waits for it.
  posted(path, body, answer) {
    if (!this.recording || !FlowRecorder.stepOf(path, body, {})) return;
    this.steps.push(answer.then((carried) => (carried ? FlowRecorder.stepOf(path, body, carried) : null)));
  }

  static stepOf(path, body, answer) {
    if (path === '/api/battery') return { battery: body };
    if (path === '/api/rotate') return { rotate: answer?.orientation };
    if (path === '/api/lock') return { lock: body.seconds };
    if (path === '/api/recording') return body.start ? { startRecording: body.start } : { stopRecording: null };
    if (path === '/api/clock') {
      if (body.advance !== undefined) return { clock: { advance: body.advance } };
      return { clock: { rate: typeof body.rate === 'string' ? body.rate : `${body.rate}x` } };
    }
    return null;
  }

  // The device's time of day now, as a flow's device block gives it
  // ("2026-06-01T09:41:07+02:00"), so that a fresh device shows the same
  // time in its status bars; whole seconds, as the status bar shows minutes.
  static timeOf(state) {
    const epoch = Number(state.wallClock?.epoch), offset = Number(state.wallClock?.utcOffset ?? 0);
    const clock = Number(state.clock ?? 0);
    if (!Number.isFinite(epoch) || !Number.isFinite(offset) || !Number.isFinite(clock)) return null;
    const local = new Date(Math.floor(epoch + clock + offset) * 1000).toISOString().slice(0, 19);
    const sign = offset < 0 ? '-' : '+';
    const two = (n) => String(n).padStart(2, '0');
    return `${local}${sign}${two(Math.floor(Math.abs(offset) / 3600))}:${two(Math.floor((Math.abs(offset) % 3600) / 60))}`;
  }

  static clockOf(state) {
    if (state.clockMode === 'manual' || state.clockMode === 'real') return state.clockMode;
    return `${state.clockRate}x`;
  }

  // The views under a point, innermost first.
  static viewsAt(tree, x, y) {
    const found = [];
    const visit = (view) => {
      const [left, top, width, height] = view.frame ?? [0, 0, 0, 0];
      if (view.hidden || x < left || y < top || x >= left + width || y >= top + height) return;
      found.unshift(view);
      for (const child of view.subviews ?? []) visit(child);
    };
    visit(tree);
    return found;
  }

  // The views that show a text, in the tree's order, depth first: the order a
  // flow's `index` counts in.
  static visibleTexts(tree) {
    const found = [];
    const visit = (view) => {
      if (view.hidden) return;
      if (typeof view.text === 'string') found.push(view);
      for (const child of view.subviews ?? []) visit(child);
    };
    visit(tree);
    return found;
  }
}
