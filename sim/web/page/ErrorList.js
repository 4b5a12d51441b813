// The errors the page met, newest first, above everything else. The same message
// again bumps a counter instead of stacking; each goes away by itself after a
// while or when dismissed.
export class ErrorList {
  static shown = 5;
  static lifetimeMs = 15000;

  constructor(element) {
    this.element = element;
  }

  add(message) {
    const existing = [...this.element.children].find((item) => item.dataset.message === message);
    if (existing) {
      const count = Number(existing.dataset.count) + 1;
      existing.dataset.count = count;
      existing.querySelector('.count').textContent = `×${count}`;
      this.element.prepend(existing);
      this.scheduleRemoval(existing);
      return;
    }
    const item = document.createElement('div');
    item.className = 'error';
    item.setAttribute('role', 'alert');
    item.dataset.message = message;
    item.dataset.count = 1;
    const text = document.createElement('span');
    text.textContent = message;
    const count = document.createElement('span');
    count.className = 'count';
    const dismiss = document.createElement('button');
    dismiss.type = 'button';
    dismiss.className = 'small';
    dismiss.textContent = 'dismiss';
    dismiss.addEventListener('click', () => item.remove());
    item.append(text, count, dismiss);
    this.element.prepend(item);
    while (this.element.children.length > ErrorList.shown) this.element.lastElementChild.remove();
    this.scheduleRemoval(item);
  }

  scheduleRemoval(item) {
    clearTimeout(item.removal);
    item.removal = setTimeout(() => item.remove(), ErrorList.lifetimeMs);
  }
}
