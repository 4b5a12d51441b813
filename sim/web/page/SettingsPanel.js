// The settings file as it stands: one row per key, colours shown as swatches,
// keys that changed since the last look highlighted.
export class SettingsPanel {
  constructor(element) {
    this.element = element;
    this.lastText = undefined;
    this.lastValues = new Map();
  }

  render(settings) {
    const text = JSON.stringify(settings);
    if (text === this.lastText) return;
    this.lastText = text;
    if (settings === null || typeof settings !== 'object' || Array.isArray(settings)) {
      const empty = document.createElement('p');
      empty.className = 'subtle';
      empty.textContent = settings === null ? 'no settings file yet' : 'not a dictionary';
      this.element.replaceChildren(empty);
      this.lastValues = new Map();
      return;
    }
    const keys = Object.keys(settings).sort(SettingsPanel.keyOrder);
    const table = document.createElement('table');
    const values = new Map();
    for (const key of keys) {
      const value = settings[key];
      const shown = JSON.stringify(value);
      values.set(key, shown);
      const row = table.insertRow();
      row.dataset.key = key;
      if (this.lastValues.size > 0 && this.lastValues.get(key) !== shown) row.classList.add('changed');
      row.insertCell().textContent = key;
      const cell = row.insertCell();
      const color = SettingsPanel.color(value);
      if (color) {
        const swatch = document.createElement('span');
        swatch.className = 'swatch';
        swatch.style.setProperty('--color', color);
        cell.append(swatch);
      }
      cell.append(typeof value === 'string' ? value : shown);
      const note = SettingsPanel.note(key, value);
      if (note) {
        const hint = document.createElement('span');
        hint.className = 'subtle';
        hint.textContent = ` ${note}`;
        cell.append(hint);
      }
    }
    if (keys.length === 0) {
      const row = table.insertRow();
      const cell = row.insertCell();
      cell.className = 'subtle';
      cell.textContent = 'the file holds no settings';
    }
    this.lastValues = values;
    this.element.replaceChildren(table);
  }

  // Named settings first, alphabetically, then the percentages in numeric order.
  static keyOrder(a, b) {
    const na = /^\d+$/.test(a), nb = /^\d+$/.test(b);
    if (na !== nb) return na ? 1 : -1;
    return na ? Number(a) - Number(b) : a.localeCompare(b);
  }

  // ARGB hex text (AARRGGBB, no leading zeros) as a CSS colour; null otherwise.
  static color(value) {
    if (typeof value !== 'string' || !/^[0-9a-fA-F]{1,8}$/.test(value)) return null;
    const argb = parseInt(value, 16) >>> 0;
    const a = (argb >>> 24) & 255, r = (argb >>> 16) & 255, g = (argb >>> 8) & 255, b = argb & 255;
    return `rgba(${r}, ${g}, ${b}, ${Math.round((a / 255) * 1000) / 1000})`;
  }

  static note(key, value) {
    if (key === 'vertPos') return value === 1 ? '(middle)' : value === 2 ? '(bottom)' : '(top)';
    if (key === 'barHeight') return 'pt';
    return '';
  }
}
