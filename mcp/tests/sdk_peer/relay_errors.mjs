// Starts the app's relay as a stdio MCP server and records how two failing
// requests come back: a tool that breaks off inside the app, and any
// request after the endpoint file's token has gone stale. Each must come
// back as an error at once, not as a time-out.
// Environment: RELAY_PROGRAM, CONFIG_DIR (holding mcp.json).
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

// Long enough that only a reply the client cannot match runs into it.
const timeout = 20000;
const endpointFile = join(process.env.CONFIG_DIR, "mcp.json");
const transport = new StdioClientTransport({
  command: process.env.RELAY_PROGRAM,
  args: ["mcp"],
  env: { TARNWICK_OSSEL_CONFIG_DIR: process.env.CONFIG_DIR },
  stderr: "pipe",
});
const client = new Client({ name: "sdk-peer", version: "1.0.0" });
const report = {};
const failure = (error) => ({ code: error.code ?? null, message: String(error.message ?? error) });
try {
  await client.connect(transport);
  try {
    await client.callTool({ name: "explode", arguments: {} }, undefined, { timeout });
    report.throwing = null;
  } catch (error) {
    report.throwing = failure(error);
  }
  const endpoint = JSON.parse(readFileSync(endpointFile, "utf8"));
  writeFileSync(endpointFile, JSON.stringify({ url: endpoint.url, token: "stale-token-stale-token-stale-token" }));
  try {
    await client.listTools(undefined, { timeout });
    report.staleToken = null;
  } catch (error) {
    report.staleToken = failure(error);
  }
} catch (error) {
  report.error = failure(error);
}
await client.close().catch(() => {});
process.stdout.write(JSON.stringify(report) + "\n");
