declare module 'tarnwick-core-wasm' {
  const create: (options: { wasmBinary?: Uint8Array }) => Promise<unknown>;
  export default create;
}
