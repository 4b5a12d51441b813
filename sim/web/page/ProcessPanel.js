// The device's processes: name, pid and how many times each was started. A row
// whose pid changed since the last look flashes, so a respring is plain to see.
export class ProcessPanel {
  constructor(body) {
    this.body = body;
    this.lastPids = new Map();
  }

  render(processes, foreground) {
    const rows = (Array.isArray(processes) ? processes : []).map((process) => {
      const row = document.createElement('tr');
      const name = String(process.name ?? '?');
      const pid = Number(process.pid) > 0 ? String(process.pid) : '–';
      row.dataset.process = name;
      row.dataset.pid = pid;
      row.dataset.starts = String(process.starts ?? 0);
      const running = pid !== '–';
      const cells = [name, pid, String(process.starts ?? 0), name === foreground ? 'front' : running ? '' : 'ended'];
      for (const text of cells) {
        const cell = document.createElement('td');
        cell.textContent = text;
        row.append(cell);
      }
      if (name === foreground) row.classList.add('foreground');
      if (!running) row.classList.add('stopped');
      const before = this.lastPids.get(name);
      if (before !== undefined && before !== pid) row.classList.add('changed');
      this.lastPids.set(name, pid);
      return row;
    });
    this.body.replaceChildren(...rows);
  }
}
