// The device's log lines, oldest first, kept to the last few hundred. The view
// follows new lines unless the user scrolled up to read.
export class LogPanel {
  static kept = 500;

  constructor(list) {
    this.list = list;
  }

  clear() {
    this.list.replaceChildren();
  }

  // A line is {process, pid, text} (any part may be missing) or plain text.
  add(line) {
    const atBottom = this.list.scrollHeight - this.list.scrollTop - this.list.clientHeight < 8;
    const item = document.createElement('li');
    if (typeof line === 'string') {
      item.textContent = line;
    } else {
      const source = document.createElement('span');
      source.className = 'source';
      const process = line.process ?? '';
      source.textContent = line.pid ? `${process}[${line.pid}]` : process;
      const text = document.createElement('span');
      text.textContent = String(line.text ?? line.line ?? line.message ?? '');
      item.append(source, text);
    }
    this.list.append(item);
    while (this.list.children.length > LogPanel.kept) this.list.firstElementChild.remove();
    if (atBottom) this.list.scrollTop = this.list.scrollHeight;
  }
}
