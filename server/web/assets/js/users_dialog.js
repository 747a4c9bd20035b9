// A company's users, read only.
import * as api from './api.js';
import { byId, element, openModal, show } from './dom.js';

const ROLE_LABELS = {
  colaborador: 'Colaborador',
  contador: 'Contador',
  administrador: 'Administrador',
  superadmin: 'Superadministrador',
};

function userRow(user) {
  const row = element('tr');
  const active = user.activo !== false;
  const state = element('td');
  state.append(element('span', { className: `badge ${active ? 'activo' : 'inactivo'}`, text: active ? 'Activo' : 'Inactivo' }));
  row.append(
    element('td', { text: user.nombre ?? '' }),
    element('td', { text: user.email ?? '' }),
    element('td', { text: ROLE_LABELS[user.rol] ?? String(user.rol ?? '') }),
    state,
  );
  return row;
}

export async function openCompanyUsers(company) {
  const status = byId('users_status');
  const table = byId('users_table');
  const body = byId('users_table_body');
  const retry = byId('users_retry_button');
  byId('users_title').textContent = `Usuarios de ${company.nombre ?? ''}`;
  const modal = openModal(byId('users_dialog'));
  byId('users_close_button').addEventListener('click', () => modal.finish(), { signal: modal.signal });

  const load = async () => {
    body.replaceChildren();
    show(table, false);
    show(retry, false);
    status.textContent = 'Cargando usuarios...';
    try {
      const users = await api.getCompanyUsers(company.id);
      if (modal.signal.aborted) return;
      body.replaceChildren(...users.map(userRow));
      show(table, users.length > 0);
      status.textContent = users.length
        ? `${users.length} ${users.length === 1 ? 'usuario' : 'usuarios'} · solo lectura`
        : 'Esta empresa no tiene usuarios registrados.';
    } catch (error) {
      if (modal.signal.aborted) return;
      status.textContent = `No se pudieron cargar los usuarios: ${error.message}`;
      show(retry, true);
    }
  };
  retry.addEventListener('click', () => load(), { signal: modal.signal });
  byId('users_close_button').focus();
  await load();
  await modal.done;
}
