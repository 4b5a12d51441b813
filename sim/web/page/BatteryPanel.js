// The simulated battery: a charge slider over 0..maximum, the maximum, the
// charging state, and the two other power supplies (none at all, or this
// machine's own). Each change is sent when the user lets go of the control;
// the device's answer comes back as a battery event.
export class BatteryPanel {
  constructor(elements, api, onError) {
    this.elements = elements;
    this.api = api;
    this.onError = onError;
    const { form, charge, chargeValue, maximum, status, none, host } = elements;
    // Enter in the maximum field sends what the panel shows.
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      this.sendCharge();
    });
    charge.addEventListener('input', () => (chargeValue.textContent = charge.value));
    charge.addEventListener('change', () => this.sendCharge());
    maximum.addEventListener('change', () => this.sendCharge());
    status.addEventListener('change', () => this.sendCharge());
    none.addEventListener('click', () => this.send({ none: true }));
    host.addEventListener('click', () => this.send({ host: true }));
    this.wireModel();
  }

  // A battery that follows the clock: discharge or charge at the rate given,
  // hold, or replay one of the recordings the device offers.
  wireModel() {
    const { modelForm, modelRate, dischargeButton, chargeButton, holdButton, replayForm, recording } = this.elements;
    const atRate = (kind) => {
      const rate = Number(modelRate.value);
      if (!(rate > 0)) {
        this.onError('the battery runs down or charges at a rate above 0 % an hour');
        return;
      }
      this.sendModel({ [kind]: rate });
    };
    modelForm.addEventListener('submit', (event) => {
      event.preventDefault();
      atRate('discharge');
    });
    dischargeButton.addEventListener('click', () => atRate('discharge'));
    chargeButton.addEventListener('click', () => atRate('charge'));
    holdButton.addEventListener('click', () => this.sendModel({ hold: true }));
    replayForm.addEventListener('submit', (event) => {
      event.preventDefault();
      if (recording.value) this.sendModel({ replay: recording.value });
      else this.onError('no recording to replay');
    });
  }

  async sendModel(body) {
    const answer = await this.send(body);
    if (answer) this.renderModel(answer.model ?? null);
  }

  // [{name, source}]: the examples, then this machine's own histories.
  renderRecordings(recordings) {
    const { recording } = this.elements;
    const options = (Array.isArray(recordings) ? recordings : []).map((offered) => {
      const option = document.createElement('option');
      option.value = offered.name;
      option.textContent = offered.source === 'host' ? `${offered.name} (this machine)` : offered.name;
      return option;
    });
    recording.replaceChildren(...options);
  }

  // The model as the device runs it (BatteryModel's JSON), or null.
  renderModel(model) {
    this.elements.model.textContent = BatteryPanel.describeModel(model);
  }

  static describeModel(model) {
    if (!model || typeof model.kind !== 'string') return 'no model';
    if (model.kind === 'replay') {
      const file = String(model.recording ?? '').split('/').pop();
      return `replaying ${file}`;
    }
    if (model.kind === 'hold') return 'holding its charge';
    return `${model.kind === 'discharge' ? 'discharging' : 'charging'} at ${model.rate} % an hour`;
  }

  static wholeNumber(text) {
    const value = Number(text);
    return Number.isInteger(value) && value >= 0 ? value : null;
  }

  sendCharge() {
    const { charge, maximum, status } = this.elements;
    const max = BatteryPanel.wholeNumber(maximum.value);
    const current = BatteryPanel.wholeNumber(charge.value);
    if (max === null || max < 1 || current === null) {
      this.onError('the battery needs a whole charge and a whole maximum above 0');
      return;
    }
    charge.max = String(max);
    this.send({ current, max, status: status.value });
  }

  send(body) {
    return this.api.post('/api/battery', body);
  }

  // `battery` as the server keeps it: {current, max, status}, {none: true} or {host: true}.
  render(battery) {
    const { summary, charge, chargeValue, maximum, status } = this.elements;
    summary.textContent = BatteryPanel.describe(battery);
    if (!battery || battery.none || battery.host) return;
    const max = BatteryPanel.wholeNumber(battery.max);
    const current = BatteryPanel.wholeNumber(battery.current);
    // Leave alone a control that the user is busy with.
    if (max !== null && document.activeElement !== maximum) {
      maximum.value = String(max);
      charge.max = String(Math.max(max, 1));
    }
    if (current !== null && document.activeElement !== charge) {
      charge.value = String(current);
      chargeValue.textContent = String(current);
    }
    if (typeof battery.status === 'string' && document.activeElement !== status) status.value = battery.status;
  }

  static describe(battery) {
    if (!battery) return 'unknown';
    if (battery.none) return 'no battery: the device reports no power source';
    if (battery.host) return "this machine's battery";
    const { current, max } = battery;
    const percent = max > 0 ? ` (${Math.round((current / max) * 1000) / 10} %)` : '';
    const state = typeof battery.status === 'string' ? `, ${battery.status.toLowerCase()}` : '';
    return `${current} of ${max}${percent}${state}`;
  }
}
