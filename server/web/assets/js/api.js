// The server's /api/v1 routes, with the bearer token kept for this tab only.
const TOKEN_KEY = 'kovalta_superadmin_token';
const USER_KEY = 'kovalta_superadmin_user';

export class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

let unauthorizedHandler = null;

// Called when a signed-in request is answered 401: the session ended on the server.
export function onUnauthorized(handler) {
  unauthorizedHandler = handler;
}

export function token() {
  return sessionStorage.getItem(TOKEN_KEY);
}

export function signedInUser() {
  try {
    return JSON.parse(sessionStorage.getItem(USER_KEY) || 'null');
  } catch {
    return null;
  }
}

export function forgetSession() {
  sessionStorage.removeItem(TOKEN_KEY);
  sessionStorage.removeItem(USER_KEY);
}

function errorMessage(status, text, data) {
  if (data && typeof data.error === 'string' && data.error.trim()) return data.error;
  const plain = text.trim();
  if (plain && plain.length <= 300 && !plain.startsWith('<')) return plain;
  return `Error HTTP ${status}`;
}

async function request(method, path, { body, bearer = token() } = {}) {
  const headers = { Accept: 'application/json' };
  if (bearer) headers.Authorization = `Bearer ${bearer}`;
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  let response;
  try {
    response = await fetch(new URL(`../api/v1/${path}`, document.baseURI), {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      cache: 'no-store',
      credentials: 'omit',
    });
  } catch {
    throw new ApiError(0, 'No se pudo conectar con el servidor. Revisa tu conexión e inténtalo de nuevo.');
  }
  const text = await response.text();
  let data = null;
  try {
    data = text ? JSON.parse(text) : null;
  } catch {
    data = null;
  }
  if (!response.ok) {
    const message = errorMessage(response.status, text, data);
    if (response.status === 401 && bearer && unauthorizedHandler) unauthorizedHandler(message);
    throw new ApiError(response.status, message);
  }
  return data;
}

// Signs in and answers the user; the session is kept only when keep(user) agrees.
// A refused session is ended on the server at once.
export async function signIn(name, password, keep) {
  const answer = await request('POST', 'auth/login', {
    body: { username_or_email: name, password },
    bearer: null,
  });
  if (!answer || typeof answer.token !== 'string' || !answer.user) {
    throw new ApiError(500, 'Respuesta inesperada del servidor al iniciar sesión.');
  }
  if (!keep(answer.user)) {
    await request('POST', 'auth/logout', { bearer: answer.token }).catch(() => {});
    return answer.user;
  }
  sessionStorage.setItem(TOKEN_KEY, answer.token);
  sessionStorage.setItem(USER_KEY, JSON.stringify({ nombre: answer.user.nombre, email: answer.user.email }));
  return answer.user;
}

export async function signOut() {
  const bearer = token();
  forgetSession();
  if (bearer) await request('POST', 'auth/logout', { bearer }).catch(() => {});
}

export async function getCompanies() {
  const list = await request('GET', 'superadmin/companies');
  return Array.isArray(list) ? list : [];
}

export async function createCompany(fields) {
  const answer = await request('POST', 'superadmin/companies', { body: fields });
  if (!answer || typeof answer !== 'object') throw new ApiError(500, 'Respuesta inesperada al crear empresa');
  return answer.empresa && typeof answer.empresa === 'object' ? answer.empresa : answer;
}

export function updateCompany(id, fields) {
  return request('PUT', `superadmin/companies/${encodeURIComponent(id)}`, { body: fields });
}

export function updateStatus(id, estatus) {
  return request('PUT', `superadmin/companies/${encodeURIComponent(id)}/status`, { body: { estatus } });
}

export async function getCompanyUsers(companyId) {
  const list = await request('GET', 'users?include_inactive=true');
  return Array.isArray(list) ? list.filter((user) => user.empresa_id === companyId) : [];
}
