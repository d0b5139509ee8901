// Starts the app's relay as a stdio MCP server, the way an agent's client
// does, and prints what happened as one JSON object. Once connected it
// points the endpoint file at an endpoint that is gone, then removes the
// file, and records the errors the relay answers each time.
// Environment: RELAY_PROGRAM, CONFIG_DIR (holding mcp.json), DEAD_URL.
import { readFileSync, writeFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { failure, newClient, relayTransport } from "./peer.mjs";

const endpointFile = join(process.env.CONFIG_DIR, "mcp.json");
const transport = relayTransport();
const client = newClient();
const report = {};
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
