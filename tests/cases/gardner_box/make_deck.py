#!/usr/bin/env python3
"""Writes the deck of a 3-D box of Gardner soil wetted from its top into the
folder given as first argument (this script's folder without arguments):

    make_deck.py [OUT [DELTAT]]

A 2 m x 2 m box (5 x 5 surface nodes 0.5 m apart), 1 m deep in 10 layers,
at head -15.24 m; every surface node is held at a head falling from -0.5 m
at the centre to -15.24 m at the corners, for 5000 s.  Units m and s.  The
soil (porosity 0.45, residual 0.15, Ks 1e-5 m/s) has Gardner curves,
Se = Kr = exp(psi) (psi in m), given as 100-point lookup tables from -16 m
to -0.001 m, one per layer.  First step DELTAT (default 100 s), steps
between 1 s and 1000 s.
"""
import math
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = sys.argv[1] if len(sys.argv) > 1 else here
nodal_dt = float(sys.argv[2]) if len(sys.argv) > 2 else 100.0
table = 1
A, THS, THR, KS = 1.0, 0.45, 0.15, 1e-5
NX=NY=5; NSTR=10; NNOD=NX*NY
os.makedirs(out, exist_ok=True)
def w(n,t): open(os.path.join(out,n),'w').write(t)
FIN = ["parm","grid","empty","soil","ic","atm","seep","dir","neu","empty","empty","lookup"]+["empty"]*21+["nud"]+["empty"]*6
FOUT = ["'/dev/null'","listing.txt","coords.txt","convergence.txt","balance.txt","profile.txt","atmflux.txt","bndflux.txt","surfflag.txt","seeplog.txt","heads.txt","nodvel.txt","nodsat.txt","'/dev/null'","elvel.txt","surfhead.txt","satflag.txt","surfsat.txt","dirlog.txt","neulog.txt","seepvol.txt","dirvol.txt","neuvol.txt","cumvol.txt","'/dev/null'","celldis.txt","ponding.txt","diagnostics.txt","surfrec.txt","nudhyd.txt","nudsmc.txt","wtable.txt","'/dev/null'","'/dev/null'","peat.txt","'/dev/null'","'/dev/null'"]
w("quelm.fnames", ".\n"+"".join(f"{n}\n" for n in FIN+FOUT)); w("empty","")
tris=[]
for j in range(NY-1):
    for i in range(NX-1):
        a=j*NX+i+1; b=a+1; c=a+NX; d=c+1
        tris.append((a,b,d)); tris.append((a,d,c))
xy="".join(f"{0.5*((k)%NX)} {0.5*((k)//NX)}\n" for k in range(NNOD))
w("grid", f"1 1 {NSTR} 30\n{NNOD} {len(tris)}\n0 0 1.0\n{NSTR}*0.1\n1.0\n"+"".join(f"{a} {b} {c} 1\n" for a,b,c in tris)+xy+"1\n")
w("ic","0 0\n-15.24\n"); w("atm","9999 0\n")
heads=[]
for k in range(NNOD):
    x=0.5*(k%NX)-1.0; y=0.5*(k//NX)-1.0; r=math.hypot(x,y)/math.hypot(1,1)
    heads.append(-0.5-14.74*r)
w("dir","0.0\n0 %d\n"%NNOD+" ".join(str(k+1) for k in range(NNOD))+"\n"+" ".join(repr(h) for h in heads)+"\n")
w("neu","0.0\n0 0\n"); w("seep","0.0\n0\n"); w("nud","0 0 0\n")
w("parm", f"""0 0 0
0 0.0 0
0 1.0E-2
-1.0 -0.5 -2.0 -0.25
-3.0 -2.0 -1.0 0.0
0 0 0
1.0 1 1
0 1.0
0 1.0E-4 1.0E-4 1.0E+9
20 5 10
0 1000 1.0E-15
{nodal_dt} 1.0 1000.0 5000.0
0.0 1.2 0.0 0.5
1 0 1 5000.0
1 13
0
0
""")
rows="".join(f"{KS} {KS} {KS} 0.0 {THS} 2.0 {THR} -1.0\n" for _ in range(NSTR))
w("soil", f"-1.0E+5\n0 0.0\n0.02 0.5\n-0.1 -0.25 -10.0 0.5 1.0 0.2\n{-1 if table else 2}\n{1.0} 1.0 1.0 0.0 {THR/THS!r}\n1.0\n-1.0 0.25\n0.5 0.08 -0.2\n"+rows)
pts=[]
for k in range(100):
    p=-16.0+(16.0-1e-3)*k/99
    se=math.exp(A*p); pts.append(f"{p!r} {THR/THS+(1-THR/THS)*se!r} {se!r}\n")
w("lookup", ("100\n"+"".join(pts)*NSTR) if table else "")
