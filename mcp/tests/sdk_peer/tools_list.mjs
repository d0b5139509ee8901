// Lists the endpoint's tools with the official MCP client, which parses
// every entry with its own schema, then compiles each tool's inputSchema
// with Ajv in strict mode, as draft-07 and as 2020-12, and prints one JSON
// object: the count, the names and every schema that did not compile.
// Environment: MCP_URL, MCP_TOKEN.
import Ajv from "ajv";
import Ajv2020 from "ajv/dist/2020.js";
import { failure, httpTransport, newClient } from "./peer.mjs";

const transport = httpTransport();
const client = newClient();
const report = {};
try {
  await client.connect(transport);
  const { tools } = await client.listTools();
  report.count = tools.length;
  report.names = tools.map((tool) => tool.name);
  report.schemaErrors = [];
  for (const Validator of [Ajv, Ajv2020]) {
    for (const tool of tools) {
      try {
        new Validator({ strict: true, allErrors: true }).compile(tool.inputSchema);
      } catch (error) {
        report.schemaErrors.push(`${tool.name}: ${error.message}`);
      }
    }
  }
} catch (error) {
  report.error = failure(error);
}
await client.close().catch(() => {});
process.stdout.write(JSON.stringify(report) + "\n");
