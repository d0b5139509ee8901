import { render, screen } from '@solidjs/testing-library';
import { describe, expect, test } from 'vitest';
import { settle, use_mock_host } from '../test/mock_host';
import { Chrome, ChromeContext, detect_chrome } from './chrome';
import { type StripPlace, WindowStrip } from './WindowStrip';

const WINDOWS = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120 Edg/120';
const MAC = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const LINUX = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)';

describe('detect_chrome', () => {
  test.each([
    ['Windows draws', WINDOWS, undefined, Chrome.Drawn],
    ['a Mac overlays', MAC, undefined, Chrome.Overlay],
    ['both names: Windows wins', 'Windows Macintosh', undefined, Chrome.Drawn],
    ['anything else is native', LINUX, undefined, Chrome.Native],
    ['no window is native', undefined, undefined, Chrome.Native],
    ['our Linux host asks for the drawn frame', LINUX, 'linux', Chrome.Drawn],
    ['a Windows host still goes by its agent', MAC, 'windows', Chrome.Overlay],
  ])('%s', (_name, agent, hint, chrome) => expect(detect_chrome(agent, hint)).toBe(chrome));
});

function strips(chrome: Chrome, places: StripPlace[]) {
  return render(() => (
    <ChromeContext.Provider value={chrome}>
      {places.map((place) => <div data-place={place}><WindowStrip place={place} /></div>)}
    </ChromeContext.Provider>
  ));
}

describe('WindowStrip', () => {
  const all: StripPlace[] = ['side', 'main', 'middle', 'whole'];

  test('native mode draws no strip', () => {
    use_mock_host();
    const { container } = strips(Chrome.Native, all);
    expect(container.querySelector('.window-strip')).toBeNull();
  });

  test('overlay mode draws strips without caption buttons', () => {
    use_mock_host();
    const { container } = strips(Chrome.Overlay, all);
    expect(container.querySelectorAll('.window-strip')).toHaveLength(4);
    expect(container.querySelector('.caption-buttons')).toBeNull();
  });

  test('drawn mode puts the caption buttons in the main and whole strips only', () => {
    use_mock_host();
    const { container } = strips(Chrome.Drawn, all);
    const with_buttons = [...container.querySelectorAll('[data-place]')]
      .filter((place) => place.querySelector('.caption-buttons')).map((place) => place.getAttribute('data-place'));
    expect(with_buttons).toEqual(['main', 'whole']);
    const strip = container.querySelector('.window-strip.main-strip')!;
    expect(strip.getAttribute('data-drag-region')).toBe('');
    expect(strip.querySelector('.window-strip-fill')!.getAttribute('data-drag-region')).toBe('');
  });

  test('the middle button follows the window on every resize', async () => {
    const host = use_mock_host('linux');
    strips(Chrome.Drawn, ['whole']);
    await settle();
    const button = screen.getByTestId('window-maximize');
    expect(button.title).toBe('Maximise');
    host.maximized = true;
    window.dispatchEvent(new Event('resize'));
    await settle();
    expect(button.title).toBe('Restore down');
    expect(button.querySelector('path')!.getAttribute('d')).toBe('M2.5 2.5V.5h7v7h-2M.5 2.5h7v7h-7z');
  });

  test('the buttons send the window commands, and the flag waits for the resize', async () => {
    const host = use_mock_host('linux');
    strips(Chrome.Drawn, ['main']);
    await settle();
    screen.getByTestId('window-minimize').click();
    screen.getByTestId('window-maximize').click();
    screen.getByTestId('window-close').click();
    await settle();
    expect(host.commands()).toEqual(['window:is_maximized', 'window:minimize', 'window:toggle_maximize', 'window:close']);
    expect(screen.getByTestId('window-maximize').title).toBe('Maximise');
  });
});
