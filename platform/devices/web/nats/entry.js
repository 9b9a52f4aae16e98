// What the page's rooms take from the NATS client, bundled by esbuild into the site's
// room-client.js as the global KPNats: the WebSocket connection, the message headers and
// JetStream (streams, their consumers, publishing with an acknowledgement).
export { wsconnect, headers } from '@nats-io/nats-core';
export { jetstream, jetstreamManager, DeliverPolicy, AckPolicy, RetentionPolicy, StorageType, DiscardPolicy } from '@nats-io/jetstream';
