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
  left: () => <path d="M15 5l-7 7 7 7" />,
  right: () => <path d="M9 5l7 7-7 7" />,
  check: () => <path d="M5 12.5l4.5 4.5L19 7.5" />,
  audio: () => (
    <>
      <path d="M9 18V5.5l11-2V16" />
      <circle cx="6.5" cy="18" r="2.5" />
      <circle cx="17.5" cy="16" r="2.5" />
    </>
  ),
  play: () => <path d="M7 4.5v15l12-7.5z" />,
  pause: () => <path d="M8 5v14M16 5v14" />,
  repeat: () => <path d="M17 2.5l3 3-3 3M4 11.5v-1a5 5 0 0 1 5-5h11M7 21.5l-3-3 3-3M20 12.5v1a5 5 0 0 1-5 5H4" />,
  undo: () => <path d="M9 14L4 9l5-5M4 9h10.5a5.5 5.5 0 0 1 0 11H11" />,
  redo: () => <path d="M15 14l5-5-5-5M20 9H9.5a5.5 5.5 0 0 0 0 11H13" />,
  export: () => <path d="M12 15V3.5M7.5 8L12 3.5 16.5 8M5 13.5v5A1.5 1.5 0 0 0 6.5 20h11a1.5 1.5 0 0 0 1.5-1.5v-5" />,
  expand: () => <path d="M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5" />,
  shrink: () => <path d="M9 4v5H4M15 4v5h5M9 20v-5H4M15 20v-5h5" />,
  carry: () => <path d="M4 7h9a4 4 0 0 1 4 4v8M13.5 15.5L17 19l3.5-3.5" />,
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
