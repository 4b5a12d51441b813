// The device clock: seconds since the device started, shown as days, hours,
// minutes and seconds.
export class ClockPanel {
  constructor(display, seconds) {
    this.display = display;
    this.seconds = seconds;
  }

  render(clock) {
    const total = Number(clock);
    if (!Number.isFinite(total)) {
      this.display.textContent = '–';
      this.seconds.textContent = '';
      return;
    }
    this.display.textContent = ClockPanel.format(total);
    this.seconds.textContent = `${Math.floor(total)} s since start`;
    this.display.dataset.seconds = String(total);
  }

  static format(totalSeconds) {
    const whole = Math.max(0, Math.floor(totalSeconds));
    const days = Math.floor(whole / 86400);
    const two = (n) => String(n).padStart(2, '0');
    const time = `${two(Math.floor((whole % 86400) / 3600))}:${two(Math.floor((whole % 3600) / 60))}:${two(whole % 60)}`;
    return days > 0 ? `${days} d ${time}` : time;
  }
}
