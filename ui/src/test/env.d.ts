declare const process: { env: Record<string, string | undefined>; cwd(): string };
declare module 'node:fs' {
  export function readFileSync(path: string): Uint8Array;
  export function readFileSync(path: string, encoding: 'utf8'): string;
}
