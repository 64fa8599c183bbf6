/* f2py.c - the adaptation routines behind the module that f2py generates from f2py.pyf: the same
 * engine calls as the binding functions of the call benchmark. */
int GetNbObjects(int *typelt);
int GetIdElem(int *typelt, int *num, char *sid, int len_sid);
float NodeValbyID(char *sid, char *sattr, int len_sid, int len_sattr);
int cGetAll(int *typelt, char *attr, int *nbval, float *vect, int len_attr);
int cSetDensity(int *nbval, float *tval, float *dval);

void nbobjects(int *typelt, int *nbelt) { *nbelt = GetNbObjects(typelt); }

void getid(int *typelt, int *num, char *sid, int *id_len, int len_sid) { *id_len = GetIdElem(typelt, num, sid, len_sid); }

void nodeattr(char *sid, char *sattr, float *val, int len_sid, int len_sattr) {
    *val = NodeValbyID(sid, sattr, len_sid, len_sattr);
}

void setdensity(float *tval, float *dval, int *nbval, int *istat) { *istat = cSetDensity(nbval, tval, dval); }

void getall(int *typelt, char *attr, int *nbval, float *vect, int len_attr) {
    cGetAll(typelt, attr, nbval, vect, len_attr);
}
