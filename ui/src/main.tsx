// The page's entry: index.html loads this module, which starts the front end once.
import './styles/theme.css';
import './overlay/overlay.css';
import { app_views } from './lib/views';
import { start } from './lib/start';

start({ views: app_views() });
