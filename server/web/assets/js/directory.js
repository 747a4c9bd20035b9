// The companies directory: totals, search, status filter and the company cards.
import * as api from './api.js';
import { companyCard, statusOf } from './company_card.js';
import { openCompanyEdit } from './company_edit.js';
import { openCompanyForm } from './company_form.js';
import { confirmAction } from './confirm.js';
import { byId, show, snackbar } from './dom.js';
import { openCompanyUsers } from './users_dialog.js';

export class Directory {
  constructor() {
    this.companies = [];
    this.searchQuery = '';
    this.statusFilter = 'todos';
    this.loadSerial = 0;
    this.search = byId('company_search_field');
    this.search.addEventListener('input', () => {
      this.searchQuery = this.search.value.trim();
      this.render();
    });
    byId('clear_search_button').addEventListener('click', () => {
      this.search.value = '';
      this.searchQuery = '';
      this.render();
      this.search.focus();
    });
    for (const chip of document.querySelectorAll('.chip[data-filter]')) {
      chip.addEventListener('click', () => {
        this.statusFilter = chip.dataset.filter;
        this.render();
      });
    }
    byId('retry_button').addEventListener('click', () => this.load());
    byId('new_company_button').addEventListener('click', () => this.register());
  }

  // The most recently started load wins; an older answer arriving later is dropped.
  // The first load shows progress; later ones keep the list in place until the answer comes.
  async load() {
    const serial = ++this.loadSerial;
    if (byId('directory_content').hidden) this.showState('loading');
    try {
      const companies = await api.getCompanies();
      if (serial !== this.loadSerial) return;
      this.companies = companies;
      this.showState('content');
      this.render();
    } catch (error) {
      if (serial !== this.loadSerial || error.status === 401) return;
      byId('directory_error_message').textContent = error.message;
      this.showState('error');
    }
  }

  // Signed out: nothing of the last session stays in the page, and a load still under way is dropped.
  clear() {
    this.loadSerial++;
    this.companies = [];
    this.searchQuery = '';
    this.statusFilter = 'todos';
    this.search.value = '';
    byId('company_list').replaceChildren();
    this.showState('none');
  }

  showState(state) {
    show(byId('directory_loading'), state === 'loading');
    show(byId('directory_error'), state === 'error');
    show(byId('directory_content'), state === 'content');
  }

  filtered() {
    const query = this.searchQuery.toLowerCase();
    return this.companies.filter((company) => {
      if (this.statusFilter !== 'todos' && String(company.estatus ?? '').toLowerCase() !== this.statusFilter) return false;
      if (!query) return true;
      return [company.nombre, company.rfc, company.email_contacto].some((text) =>
        String(text ?? '').toLowerCase().includes(query),
      );
    });
  }

  render() {
    const total = this.companies.length;
    const active = this.companies.filter((c) => statusOf(c) === 'activo').length;
    byId('metric_total').textContent = String(total);
    byId('metric_active').textContent = String(active);
    byId('metric_suspended').textContent = String(total - active);
    byId('metric_users').textContent = String(this.companies.reduce((sum, c) => sum + (Number(c.usuarios_activos) || 0), 0));
    byId('filter_todos').textContent = `Todas (${total})`;
    byId('filter_activo').textContent = `Activas (${active})`;
    byId('filter_suspendido').textContent = 'Suspendidas';
    for (const chip of document.querySelectorAll('.chip[data-filter]')) {
      chip.setAttribute('aria-pressed', String(chip.dataset.filter === this.statusFilter));
    }
    show(byId('clear_search_button'), this.search.value !== '');

    const companies = this.filtered();
    const actions = {
      edit: (company) => this.edit(company),
      users: (company) => openCompanyUsers(company),
      toggleStatus: (company) => this.toggleStatus(company),
    };
    byId('company_list').replaceChildren(...companies.map((company) => companyCard(company, actions)));
    const empty = byId('company_list_empty');
    empty.textContent = this.searchQuery
      ? `No se encontraron empresas con "${this.searchQuery}"`
      : 'No hay empresas en esta categoría';
    show(empty, companies.length === 0);
  }

  async register() {
    const company = await openCompanyForm();
    if (!company) return;
    snackbar(`Empresa "${company.nombre ?? ''}" dada de alta exitosamente.`, 'teal');
    await this.load();
  }

  async edit(company) {
    const saved = await openCompanyEdit(company);
    if (!saved) return;
    snackbar(`Datos de "${company.nombre ?? ''}" actualizados.`, 'success');
    await this.load();
  }

  async toggleStatus(company) {
    const reactivating = statusOf(company) === 'suspendido';
    const action = reactivating ? 'Reactivar' : 'Suspender';
    const newStatus = reactivating ? 'activo' : 'suspendido';
    const name = company.nombre ?? '';
    const confirmed = await confirmAction({
      title: `¿${action} empresa?`,
      text: reactivating
        ? `La empresa "${name}" volverá a tener acceso completo a la plataforma.`
        : `La empresa "${name}" no podrá iniciar sesión ni sincronizar comprobantes hasta ser reactivada.`,
      action,
      tone: reactivating ? 'success filled' : 'danger filled',
    });
    if (!confirmed) return;
    try {
      await api.updateStatus(company.id, newStatus);
      snackbar(`Empresa "${name}" actualizada a: ${newStatus}.`, reactivating ? 'success' : 'neutral');
      await this.load();
    } catch (error) {
      snackbar(`Error al cambiar estatus: ${error.message}`, 'error');
    }
  }
}
