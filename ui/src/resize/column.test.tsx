import { render } from '@solidjs/testing-library';
import { createRoot } from 'solid-js';
import { afterEach, describe, expect, test } from 'vitest';
import { FILES, PANEL, SIDEBAR, clamp_width, files_float, largest_width, make_column, stored_width } from './column';
import { Divider } from './Divider';
import { update_window_size } from './window_size';

function window_width(width: number): void {
  Object.defineProperty(window, 'innerWidth', { value: width, configurable: true });
  update_window_size();
}

afterEach(() => window_width(1024));

describe('limits', () => {
  test.each([
    [SIDEBAR, 900, 260], [PANEL, 900, 220], [FILES, 900, 220],
    [SIDEBAR, 600, 200], [PANEL, 600, 180], [FILES, 600, 220],
    [SIDEBAR, 2000, 1000], [FILES, 1400, 640], [SIDEBAR, NaN, 200],
  ])('%# largest width at %s', (spec, w, largest) => expect(largest_width(spec, w)).toBe(largest));

  test('a stored width of 500 shows as 260 in a 900-pixel window', () => expect(clamp_width(SIDEBAR, 500, 900)).toBe(260));

  test('the project list and the pages panel never go below their minimums', () => {
    expect(clamp_width(SIDEBAR, 10, 300)).toBe(200);
    expect(clamp_width(PANEL, 10, 300)).toBe(180);
  });

  test.each([[1219, true], [1220, false]])('with the defaults at %s pixels the files panel floats: %s', (w, floats) =>
    expect(files_float(w, 260, 240, 300)).toBe(floats));

  test('in a 900-pixel window the files panel floats', () =>
    expect(files_float(900, clamp_width(SIDEBAR, 260, 900), clamp_width(PANEL, 240, 900), clamp_width(FILES, 300, 900))).toBe(true));

  test.each([
    ['300', 300], ['310.5', 310.5], ['abc', 260], ['NaN', 260], ['inf', 260], ['5px', 260], [' 5', 260], ['', 260],
    [null, 260], ['1e3', 1000],
  ])('stored text %j reads as %s', (text, width) => expect(stored_width(SIDEBAR, text)).toBe(width));
});

describe('a column', () => {
  test('reads its width once and writes the shortest decimal text', () => {
    localStorage.setItem(FILES.storage_key, '333.25');
    createRoot((dispose) => {
      const column = make_column(FILES);
      expect(column.width()).toBe(333.25);
      column.width.set(400);
      column.save();
      expect(localStorage.getItem(FILES.storage_key)).toBe('400');
      dispose();
    });
  });
});

function pointer(type: string, init: { button?: number; clientX?: number }): Event {
  const event = new MouseEvent(type, { bubbles: true, cancelable: true, button: init.button ?? 0, clientX: init.clientX ?? 0 });
  Object.defineProperty(event, 'pointerId', { value: 1 });
  return event;
}

function divider(spec: typeof FILES, edge: 'left' | 'right') {
  let column!: ReturnType<typeof make_column>;
  const { container } = render(() => {
    column = make_column(spec);
    return <Divider column={column} edge={edge} class="files-divider" />;
  });
  return { column, grip: container.querySelector('[role=separator]') as HTMLElement };
}

describe('Divider', () => {
  test('dragging the files divider to the right narrows the panel and saves at the end', () => {
    window_width(1600);
    const { column, grip } = divider(FILES, 'left');
    grip.dispatchEvent(pointer('pointerdown', { clientX: 1000 }));
    expect(grip.classList.contains('active')).toBe(true);
    grip.dispatchEvent(pointer('pointermove', { clientX: 1040 }));
    expect(column.width()).toBe(260);
    expect(localStorage.getItem(FILES.storage_key)).toBeNull();
    grip.dispatchEvent(pointer('pointerup', {}));
    expect(localStorage.getItem(FILES.storage_key)).toBe('260');
    expect(grip.classList.contains('active')).toBe(false);
  });

  test('dragging the project list divider to the right widens it, held to the largest width', () => {
    window_width(900);
    localStorage.setItem(SIDEBAR.storage_key, '500');
    const { column, grip } = divider(SIDEBAR, 'right');
    grip.dispatchEvent(pointer('pointerdown', { clientX: 260 }));
    grip.dispatchEvent(pointer('pointermove', { clientX: 250 }));
    // The drag starts from the shown 260, not the stored 500.
    expect(column.width()).toBe(250);
    grip.dispatchEvent(pointer('pointermove', { clientX: 400 }));
    expect(column.width()).toBe(260);
  });

  test('a secondary press starts no drag', () => {
    const { column, grip } = divider(SIDEBAR, 'right');
    grip.dispatchEvent(pointer('pointerdown', { button: 2, clientX: 100 }));
    grip.dispatchEvent(pointer('pointermove', { clientX: 150 }));
    expect(column.width()).toBe(260);
    expect(grip.classList.contains('active')).toBe(false);
  });

  test('a double click stores the default even in a window too small for it', () => {
    window_width(700);
    localStorage.setItem(FILES.storage_key, '240');
    const { column, grip } = divider(FILES, 'left');
    grip.dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    expect(localStorage.getItem(FILES.storage_key)).toBe('300');
    expect(column.shown()).toBe(220);
  });
});
