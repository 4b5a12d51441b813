// Requests to the device's server. A request that fails (no answer, or an
// answer that is not 2xx) is reported to `onError` with the server's own
// message and yields null, so a caller never has to catch.
export class Api {
  constructor(onError) {
    this.onError = onError;
    // Told of each POST as it goes: (path, body, the promise of its answer).
    this.onPost = null;
  }

  get(path) {
    return this.request('GET', path);
  }

  post(path, body) {
    const answer = this.request('POST', path, body);
    this.onPost?.(path, body, answer);
    return answer;
  }

  // A POST whose body is text as it stands (a flow file), not JSON.
  postText(path, text) {
    return this.request('POST', path, text, 'text/plain; charset=utf-8');
  }

  async request(method, path, body, textType) {
    const response = await this.send(method, path, body, textType);
    if (!response) return null;
    const text = await response.text();
    if (!text) return {};
    try {
      return JSON.parse(text);
    } catch {
      this.onError(`${method} ${path}: the answer is not JSON`);
      return null;
    }
  }

  async send(method, path, body, textType) {
    const options = { method, cache: 'no-store' };
    if (body !== undefined) {
      options.headers = { 'Content-Type': textType ?? 'application/json' };
      options.body = textType ? body : JSON.stringify(body);
    }
    let response;
    try {
      response = await fetch(path, options);
    } catch (error) {
      this.onError(`${method} ${path}: no answer from the device (${error.message})`);
      return null;
    }
    if (!response.ok) {
      this.onError(`${method} ${path}: ${response.status} ${await Api.errorText(response)}`);
      return null;
    }
    return response;
  }

  // Why the device turns this page away, when it does: its answer to a request
  // without the token (the page was opened without the address that `run`
  // printed, or the device was started again since, with a new token); null
  // when it does not, or cannot be reached.
  static async refusal() {
    try {
      const response = await fetch('/api/state', { cache: 'no-store' });
      return response.status === 401 ? await Api.errorText(response) : null;
    } catch {
      return null;
    }
  }

  // The server answers errors as {"error": "..."}; anything else is shown as it came.
  static async errorText(response) {
    const text = await response.text().catch(() => '');
    try {
      const parsed = JSON.parse(text);
      if (parsed && typeof parsed.error === 'string') return parsed.error;
    } catch {
      // not JSON: show the text itself
    }
    return text.trim() || response.statusText;
  }
}
