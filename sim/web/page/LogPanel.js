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
      const process = line.process ?? '';
      const name = line.pid ? `${process}[${line.pid}]` : process;
      let text = String(line.text ?? '');
      // NSLog's lines name their process themselves; the name is shown once, in colour.
      if (name && text.startsWith(name)) text = text.slice(name.length).trimStart();
      const source = document.createElement('span');
      source.className = 'source';
      source.textContent = name;
      const message = document.createElement('span');
      message.textContent = text;
      item.append(source, message);
    }
    this.list.append(item);
    while (this.list.children.length > LogPanel.kept) this.list.firstElementChild.remove();
    if (atBottom) this.list.scrollTop = this.list.scrollHeight;
  }
}
