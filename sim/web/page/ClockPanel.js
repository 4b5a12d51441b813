// The device clock: seconds since the device started, shown as days, hours,
// minutes and seconds. A real clock goes on by itself between the server's
// readings, so the page counts along without asking.
export class ClockPanel {
  constructor(display, seconds) {
    this.display = display;
    this.seconds = seconds;
    this.ticker = null;
  }

  render(clock, mode) {
    clearInterval(this.ticker);
    this.ticker = null;
    const reading = Number(clock);
    if (!Number.isFinite(reading)) {
      this.display.textContent = '–';
      this.seconds.textContent = '';
      return;
    }
    this.show(reading, mode);
    if (mode === 'real') {
      const readAt = performance.now();
      this.ticker = setInterval(() => this.show(reading + (performance.now() - readAt) / 1000, mode), 1000);
    }
  }

  show(total, mode) {
    this.display.textContent = ClockPanel.format(total);
    this.display.dataset.seconds = String(total);
    this.seconds.textContent = `${Math.floor(total)} s since start${mode ? `, ${mode} clock` : ''}`;
  }

  static format(totalSeconds) {
    const whole = Math.max(0, Math.floor(totalSeconds));
    const days = Math.floor(whole / 86400);
    const two = (n) => String(n).padStart(2, '0');
    const time = `${two(Math.floor((whole % 86400) / 3600))}:${two(Math.floor((whole % 3600) / 60))}:${two(whole % 60)}`;
    return days > 0 ? `${days} d ${time}` : time;
  }
}
