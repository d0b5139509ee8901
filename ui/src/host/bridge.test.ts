import { describe, expect, test } from 'vitest';
import { type InjectedHost, bind_injected } from './bridge';

function injected(): { host: InjectedHost; sent: [string, string][]; deliver: Map<string, (text: string) => void> } {
  const sent: [string, string][] = [];
  const deliver = new Map<string, (text: string) => void>();
  const host: InjectedHost = {
    invoke: (command, args) => {
      sent.push([command, args]);
      if (command === 'broken')
        return Promise.reject('refused');
      if (command === 'refused')
        return Promise.reject(new Error('no project is open'));
      return Promise.resolve('{"b":1,"a":[true]}');
    },
    listen: (event, handler) => deliver.set(event, handler),
    convertFileSrc: (path) => `media:${path}`,
    platform: 'linux',
  };
  return { host, sent, deliver };
}

describe('the binding of the injected object', () => {
  test('passes JSON text both ways and hands events over parsed', async () => {
    const { host, sent, deliver } = injected();
    const target = Object.assign(new EventTarget(), { __TARNWICK_HOST__: host }) as unknown as Window;
    const port = bind_injected(target)!;
    expect(await port.invoke('project_list', '{}')).toEqual({ b: 1, a: [true] });
    await expect(port.invoke('broken', '{}')).rejects.toBe('refused');
    await expect(port.invoke('refused', '{}')).rejects.toBe('no project is open');
    const seen: unknown[] = [];
    port.listen('fs-changed', (event) => seen.push(event.payload));
    deliver.get('fs-changed')!('{"paths":["a"]}');
    deliver.get('fs-changed')!('not json');
    expect(seen).toEqual([{ paths: ['a'] }, null]);
    expect(port.file_url('/p/a b.png')).toBe('media:/p/a b.png');
    expect(port.platform).toBe('linux');
    expect(sent[0]).toEqual(['project_list', '{}']);
  });

  test('a press on a drag region moves the window, a double press maximises, a button in it does neither', async () => {
    const { host, sent } = injected();
    const target = Object.assign(new EventTarget(), { __TARNWICK_HOST__: host }) as unknown as Window;
    bind_injected(target);
    const strip = document.createElement('div');
    strip.setAttribute('data-drag-region', '');
    const button = document.createElement('button');
    strip.append(button);
    const press = (on: Element, detail: number, buttons = 0) => {
      const event = new MouseEvent('mousedown', { button: buttons, detail, bubbles: true });
      Object.defineProperty(event, 'target', { value: on });
      target.dispatchEvent(event);
    };
    press(strip, 1);
    press(strip, 2);
    press(button, 1);
    press(strip, 1, 2);
    await Promise.resolve();
    expect(sent.map(([command]) => command)).toEqual(['window_start_dragging', 'window_toggle_maximize']);
  });

  test('no injected object, no port', () => expect(bind_injected(new EventTarget() as unknown as Window)).toBeUndefined());
});
