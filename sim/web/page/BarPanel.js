// Quorvel's level bar in each running process: its last reading, how many times
// it was drawn and its frame, so the 300-second sampling can be watched. Each
// host reports its bar when it changes; the rows follow those reports.
export class BarPanel {
  constructor(body) {
    this.body = body;
    this.bars = new Map(); // process name -> its report
  }

  // Every running process's bar at once: [{process, pid, reading, drawCount, frame} or {process, pid, bar: null}].
  renderAll(bars) {
    this.bars = new Map();
    for (const bar of Array.isArray(bars) ? bars : []) if (bar && typeof bar.process === 'string') this.bars.set(bar.process, bar);
    this.render();
  }

  update(bar) {
    if (!bar || typeof bar.process !== 'string') return;
    this.bars.set(bar.process, bar);
    this.render();
  }

  // The process ended: its bar went with it.
  remove(process) {
    if (this.bars.delete(process)) this.render();
  }

  render() {
    this.body.replaceChildren(...[...this.bars.values()].map((bar) => BarPanel.row(bar)));
  }

  static row(bar) {
    const row = document.createElement('tr');
    row.dataset.process = bar.process;
    const cells = [bar.process];
    if (typeof bar.reading !== 'number') {
      cells.push('no bar', '', '');
    } else {
      const [x, y, width, height] = Array.isArray(bar.frame) ? bar.frame : [];
      cells.push(bar.reading.toFixed(3), String(bar.drawCount ?? '–'), `${width}×${height} at (${x}, ${y})`);
      row.dataset.drawCount = String(bar.drawCount ?? '');
    }
    for (const text of cells) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.append(cell);
    }
    return row;
  }
}
