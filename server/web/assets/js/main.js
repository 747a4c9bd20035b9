// Start-up, sign-in and sign-out of the console.
import * as api from './api.js';
import { Directory } from './directory.js';
import { byId, hideSnackbar, setBusy, show, showErrorBox } from './dom.js';
import { renderIcons } from './icons.js';

renderIcons();
const directory = new Directory();
const loginForm = byId('login_form');
const username = byId('login_username_field');
const password = byId('login_password_field');
const submit = byId('login_submit_button');
const loginError = byId('login_error');

function closeDialogs() {
  for (const dialog of document.querySelectorAll('dialog[open]')) dialog.close();
}

function showSignIn(message = '') {
  closeDialogs();
  hideSnackbar();
  directory.clear();
  show(byId('boot_view'), false);
  show(byId('directory_view'), false);
  show(byId('account_area'), false);
  show(byId('login_view'), true);
  showErrorBox(loginError, message);
  password.value = '';
  username.focus();
}

function showDirectory() {
  const user = api.signedInUser();
  byId('signed_in_name').textContent = user ? user.nombre || user.email || '' : '';
  show(byId('boot_view'), false);
  show(byId('login_view'), false);
  show(byId('account_area'), true);
  show(byId('directory_view'), true);
  directory.load();
}

function setLoading(loading) {
  setBusy(submit, loading, 'Iniciando sesión...');
  submit.disabled = loading;
  username.disabled = loading;
  password.disabled = loading;
}

loginForm.addEventListener('submit', async (event) => {
  event.preventDefault();
  if (submit.disabled) return;
  const name = username.value.trim().toLowerCase();
  if (!name) {
    showErrorBox(loginError, 'Por favor ingresa tu usuario o correo electrónico.');
    username.focus();
    return;
  }
  if (!password.value) {
    showErrorBox(loginError, 'Por favor ingresa tu contraseña de acceso.');
    password.focus();
    return;
  }
  showErrorBox(loginError, '');
  setLoading(true);
  try {
    const user = await api.signIn(name, password.value.trim(), (u) => u.rol === 'superadmin');
    setLoading(false);
    if (user.rol !== 'superadmin') {
      showErrorBox(loginError, 'Acceso denegado: esta consola es solo para cuentas de superadministrador.');
      password.value = '';
      password.focus();
      return;
    }
    password.value = '';
    showDirectory();
  } catch (error) {
    setLoading(false);
    const wrongCredentials = error.status === 401 || /credenciales incorrectas/i.test(error.message);
    showErrorBox(loginError, wrongCredentials ? 'Credenciales incorrectas. Verifica tu usuario y contraseña.' : error.message);
    password.focus();
  }
});

byId('sign_out_button').addEventListener('click', async () => {
  await api.signOut();
  showSignIn();
});

api.onUnauthorized((message) => {
  api.forgetSession();
  showSignIn(message);
});

if (api.token()) showDirectory();
else showSignIn();
