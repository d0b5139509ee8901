// The application state's context. It has no default: a view drawn outside
// the root fails at once instead of reading a state of its own.
import { createContext, useContext } from 'solid-js';
import type { App } from './app';

export const AppContext = createContext<App>();

export function use_app(): App {
  const app = useContext(AppContext);
  if (!app)
    throw new Error('use_app outside the root view');
  return app;
}
