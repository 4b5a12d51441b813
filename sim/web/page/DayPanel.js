// The day's chart: the true charge, each bar's samples and repaints, as the
// server draws it (/api/day.svg). The device tells of each change with a
// "day" event, and the charge line grows with each "battery" event; the panel
// fetches the chart again then, one request at a time: events that come while
// one is on its way make one more fetch after it, at least `gapMs` after the
// last, so a fast clock costs a few charts a second.
const gapMs = 250;

export class DayPanel {
  constructor(container, onError) {
    this.container = container;
    this.onError = onError;
    this.fetching = false;
    this.again = false;
    this.shown = 0; // charts shown, for the tests
  }

  async refresh() {
    if (this.fetching) {
      this.again = true;
      return;
    }
    this.fetching = true;
    try {
      do {
        if (this.again) await new Promise((resolve) => setTimeout(resolve, gapMs));
        this.again = false;
        const response = await fetch('/api/day.svg', { cache: 'no-store' });
        if (!response.ok) throw new Error(`${response.status}`);
        const text = await response.text();
        const chart = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
        if (chart.nodeName !== 'svg') throw new Error('the answer is no SVG');
        this.container.replaceChildren(document.importNode(chart, true));
        this.shown += 1;
        this.container.dataset.shown = String(this.shown);
      } while (this.again);
    } catch (error) {
      this.onError(`the day's chart: ${error.message}`);
    } finally {
      this.fetching = false;
    }
  }
}
