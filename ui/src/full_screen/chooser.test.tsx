import { fireEvent, render, screen } from '@solidjs/testing-library';
import { createRoot } from 'solid-js';
import { afterEach, describe, expect, test } from 'vitest';
import { type App, create_app } from '../state/app';
import { AppContext } from '../state/context';
import { use_mock_host } from '../test/mock_host';
import { TO_FIRST, TO_LAST, on_drawn_picture, step_index } from './chooser';
import { FullScreenView } from './FullScreenView';
import { open_full_screen_on } from './open';

let dispose: () => void = () => undefined;
afterEach(() => {
  dispose();
  document.body.innerHTML = '';
});

describe('stepping', () => {
  test.each([
    ['on', 1, 1, 4, 2],
    ['back', 1, -1, 4, 0],
    ['past the last item stays on it', 3, 1, 4, 3],
    ['before the first stays on it', 0, -1, 4, 0],
    ['Home lands on the first', 2, TO_FIRST, 4, 0],
    ['End lands on the last', 0, TO_LAST, 4, 3],
    ['a single item', 0, TO_LAST, 1, 0],
  ])('%s', (_name, index, delta, count, expected) => expect(step_index(index, delta, count)).toBe(expected));
});

describe('the letterbox bars', () => {
  // A 1600x900 picture in a 1000x1000 box: drawn 1000x562.5, from y 218.75.
  const box = { left: 0, top: 0, width: 1000, height: 1000 };
  test.each([
    ['the middle', 500, 500, true],
    ['the bar above', 500, 100, false],
    ['the picture\'s top edge', 500, 218.75, true],
    ['the bar below', 500, 900, false],
  ])('a press on %s hits the picture: %s', (_name, x, y, hit) => expect(on_drawn_picture(1600, 900, box, x, y)).toBe(hit));
  test('a picture whose size is not known yet counts as hit', () => expect(on_drawn_picture(0, 0, box, 1, 1)).toBe(true));
});

/** A part as the scenes list draws it: option buttons with their pictures, the chosen one selected. */
function part_markup(selected: number, chosen_src = 'b.png'): string {
  const alt = (n: number, src: string) =>
    `<button class="alt visual${n === selected ? ' selected' : ''}" data-option="option-${n}"><img src="${src}" data-name="${src}"></button>`;
  return `<div class="part" data-part="part-1"><div class="part-body" data-full-group data-full-items="[data-option] img, [data-option] video">
    <div class="chosen-media"><img id="chosen" src="${chosen_src}"></div>
    ${alt(1, 'a.png')}${alt(2, 'b.png')}${alt(3, 'c.png')}</div></div>`;
}

function app_with_part(selected: number, chosen_src?: string): { app: App; presses: string[] } {
  use_mock_host();
  const app = createRoot((d) => {
    dispose = d;
    return create_app();
  });
  const holder = document.createElement('div');
  holder.innerHTML = part_markup(selected, chosen_src);
  document.body.append(holder);
  const presses: string[] = [];
  for (const button of holder.querySelectorAll<HTMLButtonElement>('button[data-option]')) {
    button.addEventListener('click', () => {
      presses.push(button.dataset['option']!);
      for (const other of holder.querySelectorAll('button[data-option]'))
        other.classList.toggle('selected', other === button);
    });
  }
  return { app, presses };
}

function key(name: string, target: EventTarget = window): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event;
}

async function frame(): Promise<void> {
  await new Promise((resolve) => requestAnimationFrame(resolve));
}

describe('the chooser', () => {
  test('opens on the selected option with every option as items, steps with the arrows and chooses with Enter', async () => {
    const { app, presses } = app_with_part(2);
    open_full_screen_on(app, document.getElementById('chosen')!);
    render(() => <AppContext.Provider value={app}><FullScreenView /></AppContext.Provider>);
    expect(screen.getByTestId('full-screen-count').textContent).toBe('2 / 3');
    expect(screen.getByTestId('full-screen-chosen').textContent).toBe('Chosen');
    expect(document.activeElement).toBe(screen.getByTestId('full-screen'));
    expect(key('ArrowRight').defaultPrevented).toBe(true);
    key('ArrowRight');
    expect(screen.getByTestId('full-screen-count').textContent).toBe('3 / 3');
    key('Home');
    expect(screen.getByTestId('full-screen-name').textContent).toBe('a.png');
    expect((screen.getByTestId('full-screen-prev') as HTMLButtonElement).disabled).toBe(true);
    key('End');
    expect(screen.getByTestId('full-screen-choose').textContent).toBe('Choose');
    key('Enter');
    expect(presses).toEqual(['option-3']);
    await frame();
    expect(screen.getByTestId('full-screen-chosen')).toBeTruthy();
  });

  test('Enter on the option already chosen presses its button again and it stays chosen', async () => {
    const { app, presses } = app_with_part(2);
    open_full_screen_on(app, document.getElementById('chosen')!);
    render(() => <AppContext.Provider value={app}><FullScreenView /></AppContext.Provider>);
    key('Enter');
    await frame();
    expect([presses, screen.getByTestId('full-screen-chosen').textContent]).toEqual([['option-2'], 'Chosen']);
  });

  test('Enter and Space on a button are the button\'s; Space on a picture does nothing', () => {
    const { app, presses } = app_with_part(1);
    open_full_screen_on(app, document.getElementById('chosen')!);
    render(() => <AppContext.Provider value={app}><FullScreenView /></AppContext.Provider>);
    expect(key('Enter', screen.getByTestId('full-screen-close')).defaultPrevented).toBe(false);
    expect(key(' ').defaultPrevented).toBe(false);
    expect(presses).toEqual([]);
  });

  test('a chosen picture without its option button opens alone, without Choose', () => {
    const { app } = app_with_part(1, 'elsewhere.png');
    open_full_screen_on(app, document.getElementById('chosen')!);
    render(() => <AppContext.Provider value={app}><FullScreenView /></AppContext.Provider>);
    expect(screen.getByTestId('full-screen-count').textContent).toBe('1 / 1');
    expect(screen.queryByTestId('full-screen-choose')).toBeNull();
    expect(screen.queryByTestId('full-screen-next')).toBeNull();
  });

  test('a press on the backdrop closes; one on the top bar does not; Close closes', () => {
    const { app } = app_with_part(1);
    open_full_screen_on(app, document.getElementById('chosen')!);
    render(() => <AppContext.Provider value={app}><FullScreenView /></AppContext.Provider>);
    fireEvent.click(document.querySelector('.full-top')!);
    expect(app.dialog()).toBeDefined();
    fireEvent.click(document.querySelector('.full-stage')!);
    expect(app.dialog()).toBeUndefined();
    open_full_screen_on(app, document.getElementById('chosen')!);
    fireEvent.click(screen.getByTestId('full-screen-close'));
    expect(app.dialog()).toBeUndefined();
  });
});
