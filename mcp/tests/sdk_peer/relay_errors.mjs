// Starts the app's relay as a stdio MCP server and records how two failing
// requests come back: a tool that breaks off inside the app, and any
// request after the endpoint file's token has gone stale. Each must come
// back as an error at once, not as a time-out.
// Environment: RELAY_PROGRAM, CONFIG_DIR (holding mcp.json).
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { failure, newClient, relayTransport } from "./peer.mjs";

// Long enough that only a reply the client cannot match runs into it.
const timeout = 20000;
const endpointFile = join(process.env.CONFIG_DIR, "mcp.json");
const transport = relayTransport();
const client = newClient();
const report = {};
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
