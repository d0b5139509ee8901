import { describe, expect, test } from 'vitest';
import { type InjectedHost, bind_injected } from './bridge';

type Delivery = { event?: string; payload?: unknown };

function injected(): { host: InjectedHost; sent: [string, string][]; deliver: Map<string, (delivery: Delivery) => void> } {
  const sent: [string, string][] = [];
  const deliver = new Map<string, (delivery: Delivery) => void>();
  const host: InjectedHost = {
    invokeText: (command, args) => {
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
    const target = Object.assign(new EventTarget(), { __TARNWICK__: host }) as unknown as Window;
    const port = bind_injected(target)!;
    expect(await port.invoke('project_list', '{}')).toEqual({ b: 1, a: [true] });
    await expect(port.invoke('broken', '{}')).rejects.toBe('refused');
    await expect(port.invoke('refused', '{}')).rejects.toBe('no project is open');
    const seen: unknown[] = [];
    port.listen('fs-changed', (event) => seen.push(event.payload));
    deliver.get('fs-changed')!({ event: 'fs-changed', payload: { paths: ['a'] } });
    deliver.get('fs-changed')!({ event: 'fs-changed', payload: null });
    expect(seen).toEqual([{ paths: ['a'] }, null]);
    expect(port.file_url('/p/a b.png')).toBe('media:/p/a b.png');
    expect(port.platform).toBe('linux');
    expect(sent[0]).toEqual(['project_list', '{}']);
  });

  test('window commands go to the host under their window: names', async () => {
    const { host, sent } = injected();
    const port = bind_injected(Object.assign(new EventTarget(), { __TARNWICK__: host }) as unknown as Window)!;
    await port.window_command('start_dragging');
    await port.window_command('toggle_maximize');
    expect(sent).toEqual([['window:start_dragging', '{}'], ['window:toggle_maximize', '{}']]);
  });

  test('no injected object, no port', () => expect(bind_injected(new EventTarget() as unknown as Window)).toBeUndefined());
});
