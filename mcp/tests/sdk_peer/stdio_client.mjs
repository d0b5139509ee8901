// Starts the app's relay as a stdio MCP server, the way an agent's client
// does, and prints what happened as one JSON object. Once connected it
// points the endpoint file at an endpoint that is gone, then removes the
// file, and records the errors the relay answers each time.
// Environment: RELAY_PROGRAM, CONFIG_DIR (holding mcp.json), DEAD_URL.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { readFileSync, writeFileSync, rmSync } from "node:fs";
import { join } from "node:path";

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
  report.server = client.getServerVersion();
  report.ping = await client.ping();
  report.tools = (await client.listTools()).tools;

  const endpoint = JSON.parse(readFileSync(endpointFile, "utf8"));
  writeFileSync(endpointFile, JSON.stringify({ url: process.env.DEAD_URL, token: endpoint.token }));
  try {
    await client.ping();
    report.goneError = null;
  } catch (error) {
    report.goneError = failure(error);
  }
  rmSync(endpointFile);
  try {
    await client.listTools();
    report.removedError = null;
  } catch (error) {
    report.removedError = failure(error);
  }
} catch (error) {
  report.error = failure(error);
}
await client.close().catch(() => {});
process.stdout.write(JSON.stringify(report) + "\n");
