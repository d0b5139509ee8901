import { createRoot } from 'solid-js';
import { afterEach, describe, expect, test } from 'vitest';
import { use_mock_host } from '../test/mock_host';
import { type App, create_app } from '../state/app';
import { full_screen_click, read_item } from './open';

let dispose: () => void = () => undefined;
afterEach(() => {
  dispose();
  document.body.innerHTML = '';
});

function app(): App {
  use_mock_host();
  return createRoot((d) => {
    dispose = d;
    return create_app();
  });
}

function page(html: string): void {
  document.body.innerHTML = html;
}

function click(selector: string, init: MouseEventInit = {}): MouseEvent {
  const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, ...init });
  document.querySelector(selector)!.dispatchEvent(event);
  return event;
}

describe('the full-screen click rule', () => {
  test('a picture in a group opens with the group\'s pictures and videos, at the one pressed', () => {
    const a = app();
    window.addEventListener('click', (event) => full_screen_click(a, event), { capture: true, once: true });
    page(`<div data-full-group><img id="one" src="m/one.png?v=2"><span data-full-skip><img src="m/skip.png"></span>
      <video id="two" src="m/two.mp4" data-name="Second"></video><div data-full-group><img src="m/inner.png"></div></div>`);
    const event = click('#two');
    expect(event.defaultPrevented).toBe(true);
    expect(a.dialog()).toEqual({ kind: 'FullScreen', index: 1, items: [
      { src: 'm/one.png?v=2', name: 'one.png', video: false }, { src: 'm/two.mp4', name: 'Second', video: true }] });
  });

  test.each([
    ['with Ctrl held', '#pic', { ctrlKey: true }],
    ['on a video with controls', '#ctl', {}],
    ['inside a button', '#btn img', {}],
    ['outside any group', '#loose', {}],
  ])('does nothing %s', (_name, selector, init) => {
    const a = app();
    window.addEventListener('click', (event) => full_screen_click(a, event), { capture: true, once: true });
    page(`<div data-full-group><img id="pic" src="a.png"><video id="ctl" controls src="b.mp4"></video>
      <button id="btn"><img src="c.png"></button></div><img id="loose" src="d.png">`);
    const event = click(selector, init);
    expect(event.defaultPrevented).toBe(false);
    expect(a.dialog()).toBeUndefined();
  });
});

// The window's media addresses carry the whole absolute path escaped as one
// segment; the name shown is the file's own, unescaped.
describe('the name of an item without data-name', () => {
  test.each([
    ['http://127.0.0.1:9/cap/%2Fhome%2Fme%2Fp%2Fmedia%2Fclip.png', 'clip.png'],
    ['http://127.0.0.1:9/cap/%2Fhome%2Fme%2Fp%2F%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E.png?v=3', '<img src=x onerror=alert(1)>.png'],
    ['http://127.0.0.1:9/cap/%2Fp%2Fwhat%3F%20%232%20100%25.png', 'what? #2 100%.png'],
    ['http://127.0.0.1:9/cap/%2Fp%2Fa%252Fb.png', 'a%2Fb.png'],
    ['m/one.png?v=2', 'one.png'],
    ['m/broken%E0%A4.png', 'broken%E0%A4.png'],
  ])('%s is named %s', (src, name) => {
    page(`<img src="${src}">`);
    expect(read_item(document.querySelector('img')!)?.name).toBe(name);
  });
});
