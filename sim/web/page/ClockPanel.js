// The device clock: seconds since the device started, shown as days, hours,
// minutes and seconds. A running clock goes on by itself between the server's
// readings, at its rate, so the page counts along without asking.
export class ClockPanel {
  constructor(display, seconds) {
    this.display = display;
    this.seconds = seconds;
    this.ticker = null;
  }

  // `rate`: device seconds a real second, 0 for a manual clock.
  render(clock, mode, rate) {
    clearInterval(this.ticker);
    this.ticker = null;
    const reading = Number(clock);
    if (!Number.isFinite(reading)) {
      this.display.textContent = '–';
      this.seconds.textContent = '';
      return;
    }
    this.show(reading, mode);
    const speed = Number(rate);
    if (speed > 0) {
      const readAt = performance.now();
      const every = speed > 1 ? 250 : 1000;
      this.ticker = setInterval(() => this.show(reading + (speed * (performance.now() - readAt)) / 1000, mode), every);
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
