import type { JSX } from 'solid-js';

// The line drawings of the page's icons, in a 24-unit box. Views add the
// ones they need here, so every icon shares one form.
const DRAWINGS = {
  close: () => <path d="M6 6l12 12M18 6L6 18" />,
  up: () => <path d="m18 15-6-6-6 6" />,
  down: () => <path d="m6 9 6 6 6-6" />,
  eye: () => <><path d="M2 12s4-7 10-7 10 7 10 7-4 7-10 7S2 12 2 12z" /><circle cx="12" cy="12" r="3" /></>,
  finder: () => <path d="M4 5.5A1.5 1.5 0 0 1 5.5 4h13A1.5 1.5 0 0 1 20 5.5v13a1.5 1.5 0 0 1-1.5 1.5h-13A1.5 1.5 0 0 1 4 18.5zM12 4v16M8 9v1.5M16 9v1.5M8.5 15.5c2 1.3 5 1.3 7 0" />,
  folder: () => <path d="M3 7.5A1.5 1.5 0 0 1 4.5 6H9l2 2h8.5A1.5 1.5 0 0 1 21 9.5v8a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 17.5z" />,
  mic: () => <><rect x="9" y="3" width="6" height="11" rx="3" /><path d="M5 11a7 7 0 0 0 14 0M12 18v3" /></>,
  record: () => <circle cx="12" cy="12" r="6" fill="currentColor" />,
  stop: () => <rect x="6.5" y="6.5" width="11" height="11" rx="2" fill="currentColor" />,
  play: () => <path d="M8 5.5v13l11-6.5z" fill="currentColor" />,
  pause: () => <><rect x="7" y="5" width="3.5" height="14" rx="1" fill="currentColor" /><rect x="13.5" y="5" width="3.5" height="14" rx="1" fill="currentColor" /></>,
  check: () => <path d="m5 12.5 4.5 4.5L19 7.5" />,
  minus: () => <path d="M5 12h14" />,
  plus: () => <path d="M12 5v14M5 12h14" />,
} satisfies Record<string, () => JSX.Element>;

export type IconName = keyof typeof DRAWINGS;

/** An icon: stroked in the current colour, hidden from assistive technology. */
export function Icon(props: { name: IconName }) {
  return (
    <svg class="icon" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.8"
      stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">
      {DRAWINGS[props.name]()}
    </svg>
  );
}
