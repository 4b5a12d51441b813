// Quorvel's level bar in each running process: its last reading, how many times
// it was drawn and its frame, so the 300-second sampling can be watched.
export class BarPanel {
  static barTag = 6891;

  constructor(body, api) {
    this.body = body;
    this.api = api;
  }

  static find(view) {
    if (!view || typeof view !== 'object') return null;
    if (view.tag === BarPanel.barTag) return view;
    for (const child of Array.isArray(view.subviews) ? view.subviews : []) {
      const found = BarPanel.find(child);
      if (found) return found;
    }
    return null;
  }

  async refresh(processes) {
    const running = (Array.isArray(processes) ? processes : []).filter((process) => Number(process.pid) > 0);
    const rows = [];
    for (const process of running) {
      const tree = await this.api.get(`/api/views?process=${encodeURIComponent(process.name)}`);
      if (!tree) continue;
      rows.push(BarPanel.row(process.name, BarPanel.find(tree)));
    }
    this.body.replaceChildren(...rows);
  }

  static row(name, bar) {
    const row = document.createElement('tr');
    row.dataset.process = name;
    const cells = [name];
    if (bar) {
      const reading = typeof bar.lastReading === 'number' ? bar.lastReading.toFixed(3) : '–';
      const [x, y, width, height] = Array.isArray(bar.frame) ? bar.frame : [];
      cells.push(reading, String(bar.drawCount ?? '–'), `${width}×${height} at (${x}, ${y})`);
      row.dataset.drawCount = String(bar.drawCount ?? '');
    } else {
      cells.push('no bar', '', '');
    }
    for (const text of cells) {
      const cell = document.createElement('td');
      cell.textContent = text;
      row.append(cell);
    }
    return row;
  }
}
