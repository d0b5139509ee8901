// Which window frame the page draws, decided once at start.
import { createContext, useContext } from 'solid-js';

export enum Chrome {
  /** The system draws the title bar; the page draws no strip. */
  Native = 0,
  /** The system's buttons sit over the page's top left corner (macOS). */
  Overlay = 1,
  /** No system title bar: the page draws the strips and the caption buttons. */
  Drawn = 2,
}

export const CHROME_CLASS: Record<Chrome, string> = {
  [Chrome.Native]: 'chrome-native',
  [Chrome.Overlay]: 'chrome-overlay',
  [Chrome.Drawn]: 'chrome-drawn',
};

/**
 * From the user-agent text: "Windows" draws, else "Macintosh" overlays,
 * else native. Our Linux window has no system title bar either; its host
 * says so with the platform hint, since its user agent names neither.
 */
export function detect_chrome(user_agent: string | undefined, platform_hint: string | undefined): Chrome {
  if (platform_hint === 'linux')
    return Chrome.Drawn;
  if (user_agent === undefined)
    return Chrome.Native;
  if (user_agent.includes('Windows'))
    return Chrome.Drawn;
  if (user_agent.includes('Macintosh'))
    return Chrome.Overlay;
  return Chrome.Native;
}

export const ChromeContext = createContext<Chrome>();

export function use_chrome(): Chrome {
  const chrome = useContext(ChromeContext);
  if (chrome === undefined)
    throw new Error('use_chrome outside the root view');
  return chrome;
}
