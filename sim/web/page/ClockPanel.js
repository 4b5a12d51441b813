// The device clock: the device's time of day and date, as its status bar
// shows them (its local time, at the device's own offset from UTC), with the
// seconds since the device started beside them. A running clock goes on by
// itself between the server's readings, at its rate, so the page counts along
// without asking.
export class ClockPanel {
  constructor(display, date, seconds) {
    this.display = display;
    this.date = date;
    this.seconds = seconds;
    this.ticker = null;
  }

  // `rate`: device seconds a real second, 0 for a manual clock; `wallClock`:
  // {epoch, utcOffset}, the Unix time at device time 0 and local time's
  // seconds east of UTC.
  render(clock, mode, rate, wallClock) {
    clearInterval(this.ticker);
    this.ticker = null;
    const reading = Number(clock);
    if (!Number.isFinite(reading)) {
      this.display.textContent = '–';
      this.date.textContent = '';
      this.seconds.textContent = '';
      return;
    }
    this.show(reading, mode, wallClock);
    const speed = Number(rate);
    if (speed > 0) {
      const readAt = performance.now();
      const every = speed > 1 ? 250 : 1000;
      const tick = () => this.show(reading + (speed * (performance.now() - readAt)) / 1000, mode, wallClock);
      this.ticker = setInterval(tick, every);
    }
  }

  show(total, mode, wallClock) {
    const local = ClockPanel.localTime(total, wallClock);
    this.display.textContent = local ? local.time : '–';
    this.date.textContent = local ? local.date : '';
    this.display.dataset.seconds = String(total);
    this.seconds.textContent = `${Math.floor(total)} s since start${mode ? `, ${mode} clock` : ''}`;
  }

  // The time of day ("13:05:09", the hour as the status bar shows it) and the
  // date ("2024-03-12") at a device time; null without a time of day.
  static localTime(deviceSeconds, wallClock) {
    const epoch = Number(wallClock?.epoch), offset = Number(wallClock?.utcOffset);
    if (!Number.isFinite(epoch) || !Number.isFinite(offset)) return null;
    const local = new Date(Math.floor(epoch + deviceSeconds + offset) * 1000);
    if (Number.isNaN(local.getTime())) return null;
    const two = (n) => String(n).padStart(2, '0');
    return {
      time: `${local.getUTCHours()}:${two(local.getUTCMinutes())}:${two(local.getUTCSeconds())}`,
      date: `${local.getUTCFullYear()}-${two(local.getUTCMonth() + 1)}-${two(local.getUTCDate())}`,
    };
  }
}
