// What the peer scripts share: the official client over the endpoint's
// Streamable HTTP or over the app's stdio relay, and the form errors are
// reported in.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { StreamableHTTPClientTransport } from "@modelcontextprotocol/sdk/client/streamableHttp.js";

export const failure = (error) => ({ code: error.code ?? null, message: String(error.message ?? error) });

export function newClient(name = "sdk-peer") {
  return new Client({ name, version: "1.0.0" });
}

// To the endpoint at `url` (MCP_URL) with the bearer `token` (MCP_TOKEN).
export function httpTransport(url = process.env.MCP_URL, token = process.env.MCP_TOKEN) {
  return new StreamableHTTPClientTransport(new URL(url), {
    requestInit: { headers: { Authorization: `Bearer ${token}` } },
  });
}

// RELAY_PROGRAM started in its `mcp` mode with the configuration folder CONFIG_DIR.
export function relayTransport() {
  return new StdioClientTransport({
    command: process.env.RELAY_PROGRAM,
    args: ["mcp"],
    env: { TARNWICK_OSSEL_CONFIG_DIR: process.env.CONFIG_DIR },
    stderr: "pipe",
  });
}
